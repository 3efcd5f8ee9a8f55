// The 680-pixel fit check over entries, its flags and messages, and the preview's 700-pixel refusal.
#include <gtest/gtest.h>

#include <optional>

#include "core/render/BmpWriter.h"
#include "core/render/FitCheck.h"
#include "core/subtitle/Subtitle.h"
#include "support/TestSupport.h"

namespace {

// Stands in for the program around the fit check. The check reads and changes its state through
// the interface, while the tests set the same state directly in the public members beforehand and
// look at it afterwards. Messages are recorded instead of shown, and two counters tell how often
// the entry list was emptied and the settings were read.
class TTestHost : public IFitCheckHost {
public:
  bool StyleFits() const override { return m_styleFits; }
  void SetStyleFits(bool fits) override { m_styleFits = fits; }
  bool SubtitleReady() const override { return m_subtitleReady; }
  void SetSubtitleReady(bool ready) override { m_subtitleReady = ready; }
  void EmptyEntryList() override { ++m_listEmptied; }
  IMessageSink &Messages() override { return m_sink; }
  TRenderSettings CurrentRenderSettings() const override {
    ++m_settingsReads;
    return m_settings;
  }

  bool m_styleFits = true;
  bool m_subtitleReady = false;
  int m_listEmptied = 0;
  // Mutable because CurrentRenderSettings is const and still has to count its calls.
  mutable int m_settingsReads = 0;
  TRenderSettings m_settings;
  qctest::TRecordingSink m_sink;
};

// A text that measures exactly `width` pixels in the default settings, from a few glyphs of
// different advances.
std::optional<std::string> TextOfWidth(int width) {
  const TRenderSettings settings;
  // Tries the combinations in turn and returns the first that measures exactly right. The text is
  // searched for, not written down, because its width depends on the font in use.
  for (int wide = 0; wide < 60; ++wide) {
    for (int narrow = 0; narrow < 80; ++narrow) {
      for (const char *filler : {"", ".", "r", "a"}) {
        const std::string text = std::string(static_cast<std::size_t>(wide), 'M') +
                                 std::string(static_cast<std::size_t>(narrow), 'i') + filler;
        if (MeasureLineWidths(text, "", settings).line1 == width) {
          return text;
        }
      }
    }
  }
  return std::nullopt;
}

// The search is slow, so it runs once for the whole suite and the tests share its texts. A test
// may use only the widths listed in SetUpTestSuite: operator[] would quietly give an empty text
// for another width, and that text would fit.
class FitCheck : public testing::Test {
protected:
  static void SetUpTestSuite() {
    for (int width : {679, 680, 699, 700}) {
      const std::optional<std::string> text = TextOfWidth(width);
      ASSERT_TRUE(text.has_value()) << "no text of width " << width;
      s_texts[width] = *text;
    }
  }
  static std::map<int, std::string> s_texts;
};
std::map<int, std::string> FitCheck::s_texts;

TEST_F(FitCheck, LineWidthLimitIs680) {
  const struct {
    int width;
    bool asLine2;
    bool fits;
  } cases[] = {{679, false, true}, {679, true, true}, {680, false, false}, {680, true, false}, {699, false, false}};
  for (const auto &c : cases) {
    TTestHost host;
    const std::string &text = s_texts[c.width];
    const std::string line1 = c.asLine2 ? "ok" : text;
    const std::string line2 = c.asLine2 ? text : "";
    CheckLineWidth(host, line1, line2, host.m_settings);
    EXPECT_EQ(host.m_styleFits, c.fits) << c.width << (c.asLine2 ? " as line 2" : "");
    EXPECT_EQ(host.m_sink.m_messages.size(), c.fits ? 0u : 1u);
    if (!c.fits) {
      EXPECT_EQ(host.m_sink.m_messages[0], TooLongReloadMessage(line1, line2));
    }
  }
}

// Each of the two lines is followed by a "\r", even an empty one, which is why two stand in a row
// after "One".
TEST_F(FitCheck, MessagesWordForWord) {
  EXPECT_EQ(TooLongReloadMessage("One", ""), "The string \rOne\r\ris too long. Please correct the srt and reload it. "
                                             "You can just use a smaler font size.");
  EXPECT_EQ(TooLongSmallerFontMessage("A", "B"), "The string \rA\rB\ris too long. Please use a smaler font size.");
  EXPECT_EQ(PreviewTooLongMessage("A", "B"), "The string \rA\rB\ris too long.");
  EXPECT_STREQ(kStyleLoadedMessage, "Subtitle Style Modified/Loaded Successfully");
}

// The check stops at the first entry that is too long, so two such entries give one message. What
// follows depends on the ready flag: a subtitle not ready yet stays so, its list is emptied and
// the user is told to reload; one that was ready keeps its list and flag and gets the smaller-font
// message. If the style flag is already false, nothing is measured and no message comes. An empty
// subtitle counts as fitting.
TEST_F(FitCheck, CheckAllLinesStateTable) {
  const std::string tooLong = s_texts[680];
  const std::string alsoTooLong = s_texts[699];
  const struct {
    const char *situation;
    std::vector<std::pair<std::string, std::string>> entries;
    bool styleFitsBefore;
    bool readyBefore;
    bool readyAfter;
    bool styleFitsAfter;
    int listEmptied;
    std::vector<std::string> messages;
  } cases[] = {
      {"first load, all fit",
       {{"Rethymno Crete", "Hellas"}, {"a", ""}},
       true,
       false,
       true,
       true,
       0,
       {kStyleLoadedMessage}},
      {"load while not ready, two too long",
       {{"fine", ""}, {tooLong, "x"}, {"y", alsoTooLong}},
       true,
       false,
       false,
       false,
       1,
       {TooLongReloadMessage(tooLong, "x")}},
      {"style change while ready, too long",
       {{"fine", ""}, {"z", tooLong}, {alsoTooLong, ""}},
       true,
       true,
       true,
       false,
       0,
       {TooLongSmallerFontMessage("z", tooLong)}},
      {"no entries", {}, true, false, true, true, 0, {kStyleLoadedMessage}},
      {"preview refused before: nothing checked", {{tooLong, ""}, {"a", "b"}}, false, true, true, false, 0, {}},
  };
  for (const auto &c : cases) {
    TTestHost host;
    host.m_styleFits = c.styleFitsBefore;
    host.m_subtitleReady = c.readyBefore;
    TSubtitle subtitle;
    for (const auto &[text1, text2] : c.entries) {
      // The fifth argument must play no part in the check; the two texts before it are the ones
      // measured.
      subtitle.AddLine(1, 2, text1, text2, "not measured");
    }
    CheckAllLines(host, subtitle);
    EXPECT_EQ(host.m_subtitleReady, c.readyAfter) << c.situation;
    EXPECT_EQ(host.m_styleFits, c.styleFitsAfter) << c.situation;
    EXPECT_EQ(host.m_listEmptied, c.listEmptied) << c.situation;
    // Comparing the whole vector also checks that no further message was sent.
    EXPECT_EQ(host.m_sink.m_messages, c.messages) << c.situation;
  }
}

TEST_F(FitCheck, CheckAllLinesReadsTheSettingsForEveryCheckedEntry) {
  TTestHost host;
  TSubtitle subtitle;
  for (int i = 0; i < 3; ++i) {
    subtitle.AddLine(1, 2, "Line", "", "");
  }
  CheckAllLines(host, subtitle);
  // One read per entry, so a change of the settings between two entries would be seen by the later
  // one.
  EXPECT_EQ(host.m_settingsReads, 3);
  // A larger font makes the same entries too long.
  TTestHost bigFont;
  bigFont.m_settings.fontSize = 48;
  TSubtitle wide;
  // 679 is the widest text that fits in the default settings, so the larger font is what pushes it
  // over the limit.
  wide.AddLine(1, 2, s_texts[679], "", "");
  CheckAllLines(bigFont, wide);
  EXPECT_FALSE(bigFont.m_styleFits);
}

// The preview is more lenient than the check over entries: 680 and 699 are too long there but are
// drawn here without a message.
TEST_F(FitCheck, PreviewRefusesFrom700) {
  const struct {
    int width;
    bool refused;
  } cases[] = {{680, false}, {699, false}, {700, true}};
  for (const auto &c : cases) {
    TTestHost host;
    // The flag starts as the opposite of what is expected, which proves that the preview sets it
    // both ways and does not just leave it alone.
    host.m_styleFits = !c.refused;
    const std::string &text = s_texts[c.width];
    const TPreviewResult result = PreviewSubtitle(host, "Hellas", text, host.m_settings);
    EXPECT_EQ(result.refused, c.refused) << c.width;
    EXPECT_EQ(host.m_styleFits, !c.refused) << c.width;
    EXPECT_EQ(result.subtitle.picture.width(), c.width + 10);
    if (c.refused) {
      EXPECT_EQ(host.m_sink.m_messages, std::vector<std::string>{PreviewTooLongMessage("Hellas", text)});
      // Samples one pixel in the middle column of the refused picture, where the background index
      // must stand.
      EXPECT_EQ(result.subtitle.picture.pixelIndex(result.subtitle.picture.width() / 2, 10), kIndexBackground);
    } else {
      EXPECT_TRUE(host.m_sink.m_messages.empty());
    }
    // A preview, refused or not, leaves the entry list and the ready flag as they were.
    EXPECT_EQ(host.m_listEmptied, 0);
    EXPECT_FALSE(host.m_subtitleReady);
  }
}

} // namespace
