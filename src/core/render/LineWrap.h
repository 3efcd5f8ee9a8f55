// Re-flowing an entry's text into at most two lines that fit the frame.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/render/RenderSettings.h"

class TSubtitle;

// Width in pixels of one 8-bit text line.
using TLineWidthFunction = std::function<int(const std::string &)>;

struct TWrappedLines {
  std::string line1;
  std::string line2;
  std::string line3; // BalanceIntoThreeLines only
  bool operator==(const TWrappedLines &) const = default;
};

// True when the entry must be re-flowed: it has a third line, or its first or second line is
// limit pixels wide or wider.
bool NeedsWrap(const std::string &text1, const std::string &text2, const std::string &text3,
               const TLineWidthFunction &widthOf, int limit);

// The non-empty lines joined by one space and broken again at one space into two lines, chosen so
// that the wider of the two is as narrow as possible; when two breaks give the same widest line,
// the one whose lower line is the longer wins. Runs of spaces count as one break, and spaces at
// either end go. Text without a space stays one line (line2 empty). Widths come from widthOf only,
// so the result depends on nothing else.
TWrappedLines BalanceIntoTwoLines(const std::string &text1, const std::string &text2, const std::string &text3,
                                  const TLineWidthFunction &widthOf);

// The same into three lines: the widest of the three as narrow as possible; among breaks that
// give the same widest line, the one whose lower lines are the longer wins (line 1 shortest,
// then line 2). Fewer than three words give what BalanceIntoTwoLines gives.
TWrappedLines BalanceIntoThreeLines(const std::string &text1, const std::string &text2, const std::string &text3,
                                    const TLineWidthFunction &widthOf);

// The document with every entry that NeedsWrap at the fit check's limit re-flowed by
// BalanceIntoTwoLines, measured in the settings' font; other entries as they were. With
// settings.maxLines 3, an entry whose two lines would still reach the limit is re-flowed by
// BalanceIntoThreeLines instead, its third line in Text3. changed, when given, receives the
// number of entries re-flowed.
std::unique_ptr<TSubtitle> WrapSubtitle(const TSubtitle &subtitle, const TRenderSettings &settings,
                                        int *changed = nullptr);
