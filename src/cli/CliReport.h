// How a command reports: lines for people (--quiet: errors only) or JSON lines for programs
// (--json), every command through the same events. The schema is docs/json-lines.md.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/CliJson.h"
#include "core/job/CommandOptions.h"

// The version of the JSON lines' schema, in the start line of every --json run.
constexpr int kJsonSchemaVersion = 1;

// A refusal or an error in the input: its place, the text and the reason.
struct TCliRefusal {
  std::string file;
  int entry = 0;
  long long line = 0;
  std::string when; // the entry's times as the messages write them
  std::string text; // the short text, one line
  std::string reason;
  std::string fix; // what would let it through ("--wrap ..."), on a line of its own
  // Further numbers of the JSON line ("width", "limit").
  std::vector<std::pair<std::string, long long>> numbers;
};

class TCliReport {
public:
  // Reads --quiet and --json of the command's words; with --json prints the start line.
  void Begin(TOptionCommand command, const TCommandOptions &options);
  bool Json() const { return m_json; }
  bool Quiet() const { return m_quiet; }
  // Whether a progress bar may be drawn (on a terminal): not for --quiet or --json.
  bool MayShowProgress() const { return !m_quiet && !m_json; }

  // A file's work begins (JSON only).
  void FileStarted(const std::string &file);
  // What the work decided on its own and the user may want to know ("language en, from "en" in its name").
  void Note(const std::string &file, const std::string &text);
  // Something taken otherwise than written; entry 0 for the whole file.
  void Warning(const std::string &file, int entry, const std::string &when, const std::string &text);
  // A warning the core placed itself ("FILE: entry N (times): text: reason").
  void PlacedWarning(const TCliRefusal &warning);
  // A refusal: on standard error in every mode, and as a JSON line with --json.
  void Refusal(const TCliRefusal &refusal);
  // An error that ends a file's work or the command: as Refusal, the text as the program words it.
  void Error(const std::string &file, const std::string &text);
  // A result: the line on standard output, or the object with --json (its "event" first).
  void Result(const std::string &line, const TJsonObject &json);
  // A line of the command's own output (dump's entries, check's encoding): text mode only.
  void Line(const std::string &line);
  // A JSON line (JSON mode only).
  void Emit(const TJsonObject &json);

private:
  bool m_json = false;
  bool m_quiet = false;
};

// The run's report: one command a run.
TCliReport &CliReport();
