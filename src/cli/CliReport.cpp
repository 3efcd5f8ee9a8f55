// The command line's report in lines for people or JSON lines for programs.
#include "cli/CliReport.h"

#include <iostream>

#include "core/common/Errors.h"
#include "generated_version.h"

namespace {

// Sends what a command has to say out as text or as JSON lines, a choice Begin makes and the
// single object behind CliReport() keeps. JSON lines and results go to standard output, notes and
// warnings in text form to standard error. Refusals and errors go to standard error in both modes
// and are repeated as JSON with --json. Begin has to come first, since until then both flags are
// off and reports come out as plain text.
TErrorPlace PlaceOf(const TCliRefusal &said) {
  TErrorPlace place = TErrorPlace::Entry(said.file, said.entry, said.when);
  place.line = said.line;
  return place;
}

} // namespace

// When both --json and --quiet are given, --json wins for notes, warnings and results, because
// those methods test it first.
void TCliReport::Begin(TOptionCommand command, const TCommandOptions &options) {
  m_json = options.Has("--json");
  m_quiet = options.Has("--quiet");
  if (m_json) {
    Emit(TJsonObject()
             .Add("event", "start")
             .Add("schema", "quillcraft-cli")
             .Add("version", kJsonSchemaVersion)
             .Add("command", CommandName(command))
             .Add("program", kQuillcraftVersion));
  }
}

void TCliReport::FileStarted(const std::string &file) {
  if (m_json) {
    Emit(TJsonObject().Add("event", "file").Add("file", file));
  }
}

void TCliReport::Note(const std::string &file, const std::string &text) {
  if (m_json) {
    Emit(TJsonObject().Add("event", "note").AddTextOrNull("file", file).Add("text", text));
  } else if (!m_quiet) {
    std::cerr << EscapeControlCharacters(FileNamePrefix(file) + text) << "\n";
  }
}

void TCliReport::Warning(const std::string &file, int entry, const std::string &when, const std::string &text) {
  if (m_json) {
    Emit(TJsonObject()
             .Add("event", "warning")
             .AddTextOrNull("file", file)
             .AddNumberOrNull("entry", entry)
             .AddTextOrNull("time", when)
             .Add("text", text));
    return;
  }
  if (m_quiet) {
    return;
  }
  std::string line = FileNamePrefix(file) + "warning: ";
  // Entry 0 stands for the whole file, so neither a number nor times are printed, even if when is
  // set.
  if (entry > 0) {
    line += "entry " + std::to_string(entry) + (when.empty() ? "" : " (" + when + ")") + " ";
  }
  std::cerr << EscapeControlCharacters(line + text) << "\n";
}

// The JSON event has the same fields as Warning's, so the reason is joined to the text: "a" with
// reason "b" becomes "a: b".
void TCliReport::PlacedWarning(const TCliRefusal &warning) {
  if (m_json) {
    Emit(TJsonObject()
             .Add("event", "warning")
             .AddTextOrNull("file", warning.file)
             .AddNumberOrNull("entry", warning.entry)
             .AddTextOrNull("time", warning.when)
             .Add("text", warning.text + (warning.reason.empty() ? "" : ": " + warning.reason)));
  } else if (!m_quiet) {
    std::cerr << EscapeControlCharacters(PlacedText(PlaceOf(warning), warning.text, warning.reason)) << "\n";
  }
}

void TCliReport::Refusal(const TCliRefusal &refusal) {
  std::cerr << EscapeControlCharacters(PlacedText(PlaceOf(refusal), refusal.text, refusal.reason)) << "\n";
  if (!refusal.fix.empty()) {
    std::cerr << "  " << EscapeControlCharacters(refusal.fix) << "\n";
  }
  if (m_json) {
    TJsonObject json;
    json.Add("event", "refusal")
        .AddTextOrNull("file", refusal.file)
        .AddNumberOrNull("entry", refusal.entry)
        .AddNumberOrNull("line", refusal.line)
        .AddTextOrNull("time", refusal.when)
        .Add("text", refusal.text)
        .AddTextOrNull("reason", refusal.reason)
        .AddTextOrNull("fix", refusal.fix);
    // The extra numbers go last under the caller's own keys, which should not repeat one of the
    // fixed names above.
    for (const auto &[key, number] : refusal.numbers) {
      json.Add(key, number);
    }
    Emit(json);
  }
}

// The text is printed without adding the file name, so callers put it in themselves, as
// TReportSink does; file only feeds the JSON field.
void TCliReport::Error(const std::string &file, const std::string &text) {
  std::cerr << EscapeControlCharacters(text) << "\n";
  if (m_json) {
    Emit(TJsonObject().Add("event", "error").AddTextOrNull("file", file).Add("text", text));
  }
}

void TCliReport::Result(const std::string &line, const TJsonObject &json) {
  if (m_json) {
    Emit(json);
  } else if (!m_quiet) {
    std::cout << EscapeControlCharacters(line) << "\n";
  }
}

// Prints the line unescaped, unlike Result, so callers escape what needs it, as CliSon2VobSub does
// with its paths.
void TCliReport::Line(const std::string &line) {
  if (!m_json && !m_quiet) {
    std::cout << line << "\n";
  }
}

void TCliReport::Emit(const TJsonObject &json) {
  if (m_json) {
    std::cout << json.Text() << "\n";
  }
}

TCliReport &CliReport() {
  static TCliReport report;
  return report;
}
