// Re-flowing an entry into two balanced lines: break points, ties, words wider than the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/render/FitCheck.h"
#include "core/render/LineWrap.h"
#include "core/subtitle/Subtitle.h"

namespace {

// Every character is 10 pixels wide, except 'W' (30) and 'i' (5): widths that are easy to add up.
int TableWidth(const std::string &text) {
  int width = 0;
  for (char c : text) {
    width += c == 'W' ? 30 : c == 'i' ? 5 : 10;
  }
  return width;
}

struct TWrapCase {
  const char *name;
  const char *text1;
  const char *text2;
  const char *text3;
  const char *line1;
  const char *line2;
};

TEST(LineWrap, BreaksWhereTheWiderLineIsNarrowest) {
  const TWrapCase cases[] = {
      // "aaaa bb cc" : splits give (40, 50), (70, 20); the first is narrower.
      {"balanced break", "aaaa bb cc", "", "", "aaaa", "bb cc"},
      // "aa bb cc dd": (20, 80), (50, 50), (80, 20): the even split.
      {"even split", "aa bb cc dd", "", "", "aa bb", "cc dd"},
      // "aaa bbb": (30, 30) either way there is only one break.
      {"one break", "aaa bbb", "", "", "aaa", "bbb"},
      // "aaaa bb cccc": (40, 70) and (70, 40) tie on 70; the lower line is the longer.
      {"tie goes to the longer lower line", "aaaa bb cccc", "", "", "aaaa", "bb cccc"},
      // "ab cd ef": (20, 50) and (50, 20) tie; again the lower line is longer.
      {"tie of two", "ab cd ef", "", "", "ab", "cd ef"},
      // Three lines become two, broken anew over all their words.
      {"three lines to two", "-Who", "is there?", "-Me.", "-Who is", "there? -Me."},
      // Lines after the third are kept in the third, joined by "|": each is words of its own.
      {"five lines to two", "aa", "bb", "cc|dd|ee", "aa bb", "cc dd ee"},
      // Two lines whose first is too long are joined and split again: seven words of 20 pixels,
      // 80 + 110 or 110 + 80, and the tie puts four words below.
      {"re-flow of two lines", "aa bb cc dd ee ff", "gg", "", "aa bb cc", "dd ee ff gg"},
      // A word wider than the frame cannot be broken: it keeps a line of its own.
      {"word wider than the frame", "WWWWWWWWWWWWWWWWWWWWWWWW and", "", "", "WWWWWWWWWWWWWWWWWWWWWWWW", "and"},
      // Wide letters count by their width, not by their number: (60, 90) beats (110, 40), though
      // by letters the second break would look better.
      {"pixel widths, not letters", "WW aaaa aaaa", "", "", "WW", "aaaa aaaa"},
      // Runs of spaces and spaces at the ends are one break or none.
      {"spaces", "  aa   bb  ", " ", "", "aa", "bb"},
      {"one word stays one line", "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "", "",
       "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", ""},
      {"nothing at all", "", "", "", "", ""},
      // Markup is never broken at a space inside it: (20, 210) is the only break here.
      {"tag kept whole", "aa <font c=\"x\">bb</font>", "", "", "aa", "<font c=\"x\">bb</font>"},
      {"brace code kept whole", "{\\an8 x} aa bb", "", "", "{\\an8 x}", "aa bb"},
  };
  for (const TWrapCase &c : cases) {
    const TWrappedLines wrapped = BalanceIntoTwoLines(c.text1, c.text2, c.text3, TableWidth);
    EXPECT_EQ(wrapped.line1, c.line1) << c.name;
    EXPECT_EQ(wrapped.line2, c.line2) << c.name;
  }
}

// Three lines: the widest as narrow as any break of the words gives it (every pair of breaks
// tried), for texts of words of many lengths; on a tie the lower lines are the longer.
TEST(LineWrap, ThreeLinesAreAsNarrowAsTheBestBreaks) {
  unsigned seed = 7;
  for (int text = 0; text < 200; ++text) {
    std::vector<std::string> words;
    const int count = 3 + text % 17;
    for (int w = 0; w < count; ++w) {
      seed = seed * 1103515245u + 12345u;
      words.push_back(std::string(1 + (seed >> 16) % 9, (seed >> 8) % 4 == 0 ? 'W' : 'a'));
    }
    std::string joined;
    for (const std::string &word : words) {
      joined += (joined.empty() ? "" : " ") + word;
    }
    const auto join = [&](std::size_t from, std::size_t to) {
      std::string line;
      for (std::size_t i = from; i < to; ++i) {
        line += (i == from ? "" : " ") + words[i];
      }
      return line;
    };
    int best = 1 << 30;
    for (std::size_t i = 1; i + 1 < words.size(); ++i) {
      for (std::size_t j = i + 1; j < words.size(); ++j) {
        best = std::min(best, std::max({TableWidth(join(0, i)), TableWidth(join(i, j)), TableWidth(join(j, words.size()))}));
      }
    }
    const TWrappedLines lines = BalanceIntoThreeLines(joined, "", "", TableWidth);
    EXPECT_FALSE(lines.line3.empty()) << joined;
    EXPECT_EQ(std::max({TableWidth(lines.line1), TableWidth(lines.line2), TableWidth(lines.line3)}), best) << joined;
    EXPECT_EQ(lines.line1 + " " + lines.line2 + " " + lines.line3, joined);
  }
  // "aa bb cc dd": (20, 20, 50), (20, 50, 20), (50, 20, 20) tie on 50: the lower lines the longer.
  const TWrappedLines tie = BalanceIntoThreeLines("aa bb cc dd", "", "", TableWidth);
  EXPECT_EQ(tie, (TWrappedLines{"aa", "bb", "cc dd"}));
  // Fewer than three words: what two lines give.
  EXPECT_EQ(BalanceIntoThreeLines("aa bb", "", "", TableWidth), (TWrappedLines{"aa", "bb", ""}));
}

TEST(LineWrap, OnlyTooWideOrThreeLineEntriesNeedIt) {
  EXPECT_FALSE(NeedsWrap(std::string(67, 'a'), std::string(67, 'a'), "", TableWidth, 680));
  EXPECT_TRUE(NeedsWrap(std::string(68, 'a'), "", "", TableWidth, 680)) << "680 is already too wide";
  EXPECT_TRUE(NeedsWrap("a", std::string(68, 'a'), "", TableWidth, 680));
  EXPECT_TRUE(NeedsWrap("a", "b", "c", TableWidth, 680));
}

TEST(LineWrap, TheDocumentKeepsFittingEntriesAndTimesAndReflowsTheRest) {
  TSubtitle subtitle;
  const std::string longLine = "Somebody has to climb all the way up there tonight and light the lamp again before "
                               "the ships come in";
  subtitle.AddLine(25, 50, "Short", "and fine", "");
  subtitle.AddLine(60, 90, longLine, "", "");
  subtitle.AddLine(100, 120, "-One", "-Two", "-Three");
  const TRenderSettings settings;
  ASSERT_GE(MeasureLineWidths(longLine, "", settings).line1, kFitCheckLimit) << "the font is narrower than expected";
  int changed = -1;
  const auto wrapped = WrapSubtitle(subtitle, settings, &changed);
  EXPECT_EQ(changed, 2);
  ASSERT_EQ(wrapped->Count(), 3);
  const SubtitleLine first = wrapped->GetLine(1);
  EXPECT_EQ(first.Text1, "Short");
  EXPECT_EQ(first.Text2, "and fine");
  const SubtitleLine second = wrapped->GetLine(2);
  EXPECT_EQ(second.StartFrame, 60);
  EXPECT_EQ(second.EndFrame, 90);
  EXPECT_EQ(second.Text1 + " " + second.Text2, longLine);
  const TLineWidths widths = MeasureLineWidths(second.Text1, second.Text2, settings);
  EXPECT_LT(widths.line1, kFitCheckLimit);
  EXPECT_LT(widths.line2, kFitCheckLimit);
  const SubtitleLine third = wrapped->GetLine(3);
  EXPECT_EQ(third.Text1 + " " + third.Text2, "-One -Two -Three");
  EXPECT_TRUE(third.Text3.empty());
}

} // namespace
