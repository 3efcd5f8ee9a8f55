// quillcraft-cli verify: checks Blu-ray subtitle streams, VobSub pairs and BDN scripts against their
// formats' rules and a profile's, whoever wrote them; each finding on its own line with its rule,
// profile, place and time, as text or (--json) as one JSON object a line.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "cli/CliRenderOptions.h"
#include "cli/CliReport.h"
#include "core/common/Errors.h"
#include "core/verify/StreamVerifier.h"

namespace {

// A finding ("error") or note as a JSON line: the event, then the fields verify has always written.
TJsonObject JsonFinding(const std::string &file, const TVerifyReport &report, const TVerifyFinding &finding,
                        const char *severity) {
  return std::move(TJsonObject()
                       .Add("event", std::string(severity) == "note" ? "note" : "finding")
                       .Add("file", file)
                       .Add("rule", finding.rule)
                       .Add("profile", ProfileName(report.profile))
                       .AddTextOrNull("time", finding.time)
                       .AddNumberOrNull("entry", finding.entry)
                       .Add("severity", severity)
                       .Add("where", finding.where)
                       .Add("text", finding.text));
}

TJsonObject JsonSummary(const std::string &file, const TVerifyReport &report) {
  return std::move(TJsonObject()
                       .Add("event", "summary")
                       .Add("file", file)
                       .Add("severity", "summary")
                       .Add("kind", report.kind)
                       .Add("profile", ProfileName(report.profile))
                       .Add("items", report.items)
                       .Add("itemsName", report.itemsName)
                       .Add("findings", report.errors.size()));
}

std::string FindingText(const std::string &file, const TVerifyReport &report, const TVerifyFinding &finding,
                        const char *lead) {
  const std::string rule = finding.rule.empty() ? "" : " (" + finding.rule + ", " + ProfileName(report.profile) + ")";
  return EscapeControlCharacters(FileNamePrefix(file) + lead + (finding.where.empty() ? "" : finding.where + ": ") +
                                 finding.text + rule);
}

TVerifyOptions VerifyOptionsOf(const TCliOptions &options) {
  TVerifyOptions verify;
  if (options.Has("--profile")) {
    verify.profile = ProfileNamed(options.Checked("--profile"));
  }
  const std::string range = options.Checked("--dynamic-range");
  verify.dynamicRange = range == "pq" ? TDynamicRange::Pq : range == "hlg" ? TDynamicRange::Hlg : TDynamicRange::Sdr;
  verify.minGapFrames = options.CheckedNumber("--min-gap");
  if (options.Has("--fps")) {
    verify.fpsThousandths = options.CheckedNumber("--fps");
  }
  const bool authoring = verify.profile == TVerifyProfile::Authoring;
  for (const char *authoringOnly : {"--min-gap", "--fps"}) {
    if (options.Has(authoringOnly) && !authoring) {
      throw TUsageError(std::string("option ") + authoringOnly + " is for --profile authoring only");
    }
  }
  if (options.Has("--dynamic-range") && verify.profile != TVerifyProfile::Uhd) {
    throw TUsageError("option --dynamic-range is for --profile uhd only");
  }
  return verify;
}

} // namespace

int CliVerify(const CliArgs &args) {
  const TCliOptions options(TOptionCommand::Verify, args);
  CliReport().Begin(TOptionCommand::Verify, options);
  if (options.Positional().empty()) {
    throw TUsageError("verify needs at least one FILE (.sup, or .idx with its .sub)");
  }
  const TVerifyOptions verifyOptions = VerifyOptionsOf(options);
  int status = kExitOk;
  for (const std::string &file : options.Positional()) {
    TVerifyReport report;
    try {
      report = VerifySubtitleFile(file, verifyOptions);
    } catch (const std::exception &error) {
      std::cerr << CliErrorText(error) << "\n";
      CliReport().Emit(TJsonObject()
                           .Add("event", "error")
                           .Add("file", file)
                           .Add("severity", "unreadable")
                           .Add("text", error.what()));
      status = kExitRefused;
      continue;
    }
    CliReport().FileStarted(file);
    for (const TVerifyFinding &note : report.notes) {
      CliReport().Result(FindingText(file, report, note, "note: "), JsonFinding(file, report, note, "note"));
    }
    // The findings are what verify is asked for: printed even with --quiet.
    for (const TVerifyFinding &finding : report.errors) {
      if (CliReport().Json()) {
        CliReport().Emit(JsonFinding(file, report, finding, "error"));
      } else {
        std::cout << FindingText(file, report, finding, "") << "\n";
      }
    }
    if (CliReport().Json()) {
      CliReport().Emit(JsonSummary(file, report));
    } else if (!CliReport().Quiet()) {
      const std::string profile = std::string(" (profile ") + ProfileName(report.profile) + ")";
      std::cout << EscapeControlCharacters(FileNamePrefix(file) + report.kind + " of " + std::to_string(report.items) +
                                           " " + report.itemsName + ": " +
                                           (report.Clean()
                                                ? "follows the format's rules" + profile
                                                : std::to_string(report.errors.size()) + " findings" + profile))
                << "\n";
    }
    if (!report.Clean()) {
      status = kExitRefused;
    }
  }
  return status;
}
