// libFuzzer target for the markup reader and the re-flowing of long entries: any bytes, in every
// markup mode, as the two lines of an entry and as the words to balance over two lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QString>

#include "core/render/LineWrap.h"
#include "core/render/Markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  const std::size_t newline = bytes.find('\n');
  const std::string line1 = bytes.substr(0, newline);
  const std::string line2 = newline == std::string::npos ? std::string() : bytes.substr(newline + 1);
  for (const TMarkupMode mode : {TMarkupMode::Strip, TMarkupMode::Keep, TMarkupMode::Honour}) {
    const TMarkedEntry entry = ParseMarkup(QString::fromUtf8(line1.data(), static_cast<qsizetype>(line1.size())),
                                           QString::fromUtf8(line2.data(), static_cast<qsizetype>(line2.size())), mode);
    for (const TMarkedLine *line : {&entry.line1, &entry.line2}) {
      for (const TMarkupRun &run : line->runs) {
        if (run.text.isEmpty()) {
          __builtin_trap(); // a run holds text
        }
      }
    }
  }
  // Widths as byte counts: the balance must come out the same however it searches.
  const TLineWidthFunction widthOf = [](const std::string &text) { return static_cast<int>(text.size()); };
  const TWrappedLines wrapped = BalanceIntoTwoLines(line1, line2, std::string(), widthOf);
  if (wrapped.line1.size() + wrapped.line2.size() > line1.size() + line2.size() + 1) {
    __builtin_trap(); // re-flowing never adds text
  }
  return 0;
}
