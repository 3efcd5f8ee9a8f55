// quillcraft-cli dump: prints the entries of a subtitle file, one TAB-separated line each.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "cli/CliRenderOptions.h"
#include "core/common/MessageSink.h"
#include "core/subtitle/Subtitle.h"

namespace {

// The text bytes as read, except backslash, TAB, CR and LF, written \\ \t \r \n.
void AppendEscaped(std::string &out, std::string_view text) {
  for (char c : text) {
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\n':
      out += "\\n";
      break;
    default:
      out += c;
    }
  }
}

void PrintEntries(const TSubtitle &document) {
  constexpr std::size_t kFlushSize = 1 << 16;
  std::string out;
  out.reserve(kFlushSize * 2);
  for (std::size_t i = 0; i < document.Lines.size(); ++i) {
    out += std::to_string(i + 1);
    out += '\t';
    out += std::to_string(document.Lines.StartFrame(i));
    out += '\t';
    out += std::to_string(document.Lines.EndFrame(i));
    for (auto field : {TSubtitleLines::kText1, TSubtitleLines::kText2, TSubtitleLines::kText3}) {
      out += '\t';
      AppendEscaped(out, document.Lines.Field(i, field));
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
  if (options.Positional().size() != 1) {
    throw TUsageError("dump takes one subtitle file");
  }
  const double fps = FrameRateOption(options) / 1000.0;

  TConsoleSink messages(std::cerr);
  TSubtitle document(&messages);
  try {
    document.LoadFromFile(options.Positional().front(), true, fps, 0);
  } catch (...) {
    // The entries read before the failing line come first; the caller prints the error.
    PrintEntries(document);
    throw;
  }
  PrintEntries(document);
  return messages.Count() > 0 ? kExitRefused : kExitOk;
}
