// quillcraft-cli verify: checks Blu-ray subtitle streams and VobSub pairs against their formats'
// rules, whoever wrote them; each finding on its own line with its place and time.
#include <iostream>
#include <string>

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "cli/CliRenderOptions.h"
#include "core/common/Errors.h"
#include "core/verify/StreamVerifier.h"

int CliVerify(const CliArgs &args) {
  const TCliOptions options(TOptionCommand::Verify, args);
  if (options.Positional().empty()) {
    throw TUsageError("verify needs at least one FILE (.sup, or .idx with its .sub)");
  }
  int status = kExitOk;
  for (const std::string &file : options.Positional()) {
    TVerifyReport report;
    try {
      report = VerifySubtitleFile(file);
    } catch (const std::exception &error) {
      std::cerr << CliErrorText(error) << "\n";
      status = kExitRefused;
      continue;
    }
    for (const TVerifyFinding &finding : report.errors) {
      std::cout << EscapeControlCharacters(file + ": " + (finding.where.empty() ? "" : finding.where + ": ") +
                                           finding.text)
                << "\n";
    }
    const std::string summary = file + ": " + report.kind + " of " + std::to_string(report.items) + " " +
                                report.itemsName + ": " +
                                (report.Clean() ? std::string("follows the format's rules")
                                                : std::to_string(report.errors.size()) + " findings");
    std::cout << EscapeControlCharacters(summary) << "\n";
    if (!report.Clean()) {
      status = kExitRefused;
    }
  }
  return status;
}
