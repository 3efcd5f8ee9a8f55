// quillcraft-cli dump: prints the entries of a subtitle file, one TAB-separated line each.
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "common/MessageSink.h"
#include "subtitle/Subtitle.h"

namespace {

// The frame-rate list: its values are frames per second times 1000.
constexpr std::string_view kFpsChoices[] = {"23976", "24000", "25000", "29970", "30000"};

// Messages of the document go to stderr; the command line asks no questions.
class TStderrSink : public IMessageSink {
public:
  void ShowMessage(const std::string &text) override { Print(text); }
  void ShowError(const std::string &caption, const std::string &text) override { Print(caption + ": " + text); }
  bool AskYesNo(const std::string &text) override {
    Print(text);
    return false;
  }
  bool Shown() const { return m_shown; }

private:
  void Print(const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    m_shown = true;
  }
  bool m_shown = false;
};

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
    for (auto field : {TSubtitleLines::kStartFrame, TSubtitleLines::kEndFrame, TSubtitleLines::kText1,
                       TSubtitleLines::kText2, TSubtitleLines::kText3}) {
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
  const TCliOptions options(args, {"--fps"});
  if (options.Positional().size() != 1) {
    throw TUsageError("dump takes one subtitle file");
  }
  const std::string fpsText = options.Value("--fps", "25000");
  bool knownFps = false;
  for (std::string_view choice : kFpsChoices) {
    knownFps = knownFps || fpsText == choice;
  }
  if (!knownFps) {
    throw TUsageError("option --fps takes 23976, 24000, 25000, 29970 or 30000, not '" + fpsText + "'");
  }
  const double fps = std::stoi(fpsText) / 1000.0;

  TStderrSink messages;
  TSubtitle document(&messages);
  try {
    document.LoadFromFile(options.Positional().front(), true, fps, 0);
  } catch (...) {
    // The entries read before the failing line come first; the caller prints the error.
    PrintEntries(document);
    throw;
  }
  PrintEntries(document);
  return messages.Shown() ? kExitRefused : kExitOk;
}
