// quillcraft-cli verify: checks Blu-ray subtitle streams, VobSub pairs and BDN scripts against their
// formats' rules and a profile's, whoever wrote them; each finding on its own line with its rule,
// profile, place and time, as text or (--json) as one JSON object a line.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "cli/CliRenderOptions.h"
#include "core/common/Errors.h"
#include "core/verify/StreamVerifier.h"

namespace {

// A JSON string: quotes, backslashes and control characters escaped, and every byte that is not
// part of valid UTF-8 written as the code point of its value, so the line stays valid JSON.
std::string JsonString(const std::string &text) {
  std::string json = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    for (std::size_t i = 1; i < length; ++i) {
      if (at + i >= text.size() || (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
        length = 0;
      }
    }
    char escaped[8];
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || length == 0) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
    } else {
      json.append(text, at, length);
      at += length - 1;
    }
  }
  return json + "\"";
}

std::string JsonFinding(const std::string &file, const TVerifyReport &report, const TVerifyFinding &finding,
                        const char *severity) {
  return "{\"file\":" + JsonString(file) + ",\"rule\":" + JsonString(finding.rule) +
         ",\"profile\":" + JsonString(ProfileName(report.profile)) +
         ",\"time\":" + (finding.time.empty() ? std::string("null") : JsonString(finding.time)) +
         ",\"entry\":" + (finding.entry == 0 ? std::string("null") : std::to_string(finding.entry)) +
         ",\"severity\":\"" + severity + "\",\"where\":" + JsonString(finding.where) +
         ",\"text\":" + JsonString(finding.text) + "}";
}

std::string JsonSummary(const std::string &file, const TVerifyReport &report) {
  return "{\"file\":" + JsonString(file) + ",\"severity\":\"summary\",\"kind\":" + JsonString(report.kind) +
         ",\"profile\":" + JsonString(ProfileName(report.profile)) + ",\"items\":" + std::to_string(report.items) +
         ",\"itemsName\":" + JsonString(report.itemsName) + ",\"findings\":" + std::to_string(report.errors.size()) +
         "}";
}

std::string FindingText(const std::string &file, const TVerifyReport &report, const TVerifyFinding &finding,
                        const char *lead) {
  const std::string rule = finding.rule.empty() ? "" : " (" + finding.rule + ", " + ProfileName(report.profile) + ")";
  return EscapeControlCharacters(file + ": " + lead + (finding.where.empty() ? "" : finding.where + ": ") +
                                 finding.text + rule);
}

TVerifyOptions VerifyOptionsOf(const TCliOptions &options) {
  TVerifyOptions verify;
  if (options.Has("--profile")) {
    verify.profile = ProfileNamed(options.Checked("--profile"));
  }
  verify.dynamicRange = options.Checked("--dynamic-range") == "hdr" ? TDynamicRange::Hdr : TDynamicRange::Sdr;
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
  if (options.Positional().empty()) {
    throw TUsageError("verify needs at least one FILE (.sup, or .idx with its .sub)");
  }
  const TVerifyOptions verifyOptions = VerifyOptionsOf(options);
  const bool json = options.Has("--json");
  int status = kExitOk;
  for (const std::string &file : options.Positional()) {
    TVerifyReport report;
    try {
      report = VerifySubtitleFile(file, verifyOptions);
    } catch (const std::exception &error) {
      std::cerr << CliErrorText(error) << "\n";
      if (json) {
        std::cout << "{\"file\":" << JsonString(file)
                  << ",\"severity\":\"unreadable\",\"text\":" << JsonString(error.what()) << "}\n";
      }
      status = kExitRefused;
      continue;
    }
    for (const TVerifyFinding &note : report.notes) {
      std::cout << (json ? JsonFinding(file, report, note, "note") : FindingText(file, report, note, "note: ")) << "\n";
    }
    for (const TVerifyFinding &finding : report.errors) {
      std::cout << (json ? JsonFinding(file, report, finding, "error") : FindingText(file, report, finding, ""))
                << "\n";
    }
    if (json) {
      std::cout << JsonSummary(file, report) << "\n";
    } else {
      const std::string profile = std::string(" (profile ") + ProfileName(report.profile) + ")";
      std::cout << EscapeControlCharacters(file + ": " + report.kind + " of " + std::to_string(report.items) + " " +
                                           report.itemsName + ": " +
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
