// quillcraft-cli dump: prints the entries of a subtitle file, one TAB-separated line each.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "cli/CliRenderOptions.h"
#include "cli/CliReport.h"
#include "core/common/Errors.h"
#include "core/common/FileReading.h"
#include "core/common/MessageSink.h"
#include "core/render/CharsetDecoding.h"
#include "core/render/NameTables.h"
#include "core/subtitle/FrameTime.h"
#include "core/subtitle/Subtitle.h"

namespace {

// The text bytes as read, except backslash, TAB, CR and LF, written \\ \t \r \n, and the other
// control characters, made visible as every message shows them (EscapeControlCharacters).
void AppendEscaped(std::string &out, std::string_view text) {
  std::string plain;
  for (char c : text) {
    switch (c) {
    case '\\':
      plain += "\\\\";
      break;
    case '\t':
      plain += "\\t";
      break;
    case '\r':
      plain += "\\r";
      break;
    case '\n':
      plain += "\\n";
      break;
    default:
      plain += c;
    }
  }
  out += EscapeControlCharacters(plain);
}

// A field's text in UTF-8: a file in a code page is decoded by the encoding its reading decided.
std::string Utf8Field(const TSubtitle &document, std::string_view field) {
  const std::string &encoding = document.Encoding().textEncoding;
  if (encoding.empty() || encoding == "UTF-8") {
    return std::string(field);
  }
  return DecodeSubtitleText(std::string(field), CharsetFromName("DEFAULT"), nullptr, encoding).toUtf8().toStdString();
}

// With --times each entry's times, at the frame rate, are printed beside its frames.
struct TDumpTimes {
  bool shown = false;
  double fps = 0;
};

// Each entry as a JSON line: its number, frames (and times) and three text lines as read.
void AppendJsonEntry(std::string &out, const TSubtitle &document, std::size_t i, const TDumpTimes &times) {
  std::vector<std::string> lines;
  for (auto field : {TSubtitleLines::kText1, TSubtitleLines::kText2, TSubtitleLines::kText3}) {
    lines.push_back(Utf8Field(document, document.Lines.Field(i, field)));
  }
  TJsonObject entry;
  entry.Add("event", "entry")
      .Add("entry", static_cast<long long>(i + 1))
      .Add("startFrame", static_cast<long long>(document.Lines.StartFrame(i)))
      .Add("endFrame", static_cast<long long>(document.Lines.EndFrame(i)));
  if (times.shown) {
    entry.Add("startTime", FrameTimeText(document.Lines.StartFrame(i), times.fps))
        .Add("endTime", FrameTimeText(document.Lines.EndFrame(i), times.fps));
  }
  out += entry.Add("lines", lines).Text();
  out += '\n';
}

void PrintEntries(const TSubtitle &document, const TDumpTimes &times) {
  if (CliReport().Quiet() && !CliReport().Json()) {
    return;
  }
  constexpr std::size_t kFlushSize = 1 << 16;
  std::string out;
  out.reserve(kFlushSize * 2);
  for (std::size_t i = 0; i < document.Lines.size(); ++i) {
    if (CliReport().Json()) {
      AppendJsonEntry(out, document, i, times);
      if (out.size() >= kFlushSize) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
      }
      continue;
    }
    out += std::to_string(i + 1);
    out += '\t';
    out += std::to_string(document.Lines.StartFrame(i));
    out += '\t';
    out += std::to_string(document.Lines.EndFrame(i));
    if (times.shown) {
      out += '\t';
      out += FrameTimeText(document.Lines.StartFrame(i), times.fps);
      out += '\t';
      out += FrameTimeText(document.Lines.EndFrame(i), times.fps);
    }
    for (auto field : {TSubtitleLines::kText1, TSubtitleLines::kText2, TSubtitleLines::kText3}) {
      out += '\t';
      AppendEscaped(out, Utf8Field(document, document.Lines.Field(i, field)));
    }
    out += '\n';
    if (out.size() >= kFlushSize) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

} // namespace

int CliDump(const CliArgs &args) {
  const TCliOptions options(TOptionCommand::Dump, args);
  CliReport().Begin(TOptionCommand::Dump, options);
  if (options.Positional().size() != 1) {
    throw TUsageError("dump takes one subtitle file");
  }
  const double fps = FrameRateOption(options) / 1000.0;
  const TDumpTimes times{options.Has("--times"), fps};

  TReportSink messages;
  messages.SetFile(options.Positional().front());
  TSubtitle document(&messages);
  std::cout.flush();
  try {
    RefuseUnlessRegularFile(options.Positional().front(), "subtitle file");
    document.LoadFromFile(options.Positional().front(), true, fps, 0);
  } catch (...) {
    // The entries read before the failing line come first; the caller prints the error.
    PrintEntries(document, times);
    throw;
  }
  PrintEntries(document, times);
  // What the reading left out or read otherwise, as check tells it.
  for (const TReadWarning &warning : document.ReadWarnings()) {
    const SubtitleLine entry = document.GetLine(warning.entry);
    CliReport().Warning(options.Positional().front(), warning.entry,
                        warning.entry > 0 ? EntryTimesText(entry.StartFrame, entry.EndFrame, fps) : "", warning.text);
  }
  CliReport().Emit(TJsonObject()
                       .Add("event", "summary")
                       .Add("file", options.Positional().front())
                       .Add("entries", static_cast<long long>(document.Lines.size()))
                       .Add("fps", FrameRateText(FrameRateOption(options))));
  return messages.Count() > 0 ? kExitRefused : kExitOk;
}
