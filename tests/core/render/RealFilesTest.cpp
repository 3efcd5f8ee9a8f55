// Real-world subtitle files: byte order marks, line ends, blank lines, a declared frame rate,
// whole-file code pages and markup, read to the text that is drawn.
#include <gtest/gtest.h>

#include <QString>

#include "core/render/CharsetDecoding.h"
#include "core/render/Markup.h"
#include "core/render/NameTables.h"
#include "core/subtitle/Subtitle.h"
#include "support/TestSupport.h"

namespace {

// A marked line as text, each styled run in brackets with its flags: "[i:Slanted]".
std::string ShowLine(const TMarkedLine &line) {
  std::string text;
  for (const TMarkupRun &run : line.runs) {
    if (run.style == 0) {
      text += run.text.toStdString();
      continue;
    }
    std::string flags;
    flags += (run.style & kStyleBold) ? "b" : "";
    flags += (run.style & kStyleItalic) ? "i" : "";
    flags += (run.style & kStyleUnderline) ? "u" : "";
    text += "[" + flags + ":" + run.text.toStdString() + "]";
  }
  return text;
}

struct TRealFileCase {
  const char *file;
  const char *charset;
  TMarkupMode markup;
  std::string fileEncoding;
  // Per entry: start|end|line 1|line 2, with "^" after the end frame for an entry at the top.
  std::vector<std::string> entries;
  double declaredRate = 0;
};

TEST(RealSubtitleFiles, ReadToTheTextThatIsDrawn) {
  const TRealFileCase cases[] = {
      {"utf16le.srt",
       "DEFAULT",
       TMarkupMode::Keep,
       "UTF-16LE",
       {"25|50|Hello world|", "75|100|Café crème|second line"}},
      {"utf16be.srt",
       "DEFAULT",
       TMarkupMode::Keep,
       "UTF-16BE",
       {"25|50|Hello world|", "75|100|Café crème|second line"}},
      {"cr-only.srt", "DEFAULT", TMarkupMode::Keep, "UTF-8", {"25|50|Hello world|", "75|100|Café crème|second line"}},
      {"blank-lines.sub",
       "DEFAULT",
       TMarkupMode::Keep,
       "WINDOWS-1252",
       {"25|50|Hello world|", "75|100|Café crème|second line"}},
      {"frame-rate-line.sub",
       "DEFAULT",
       TMarkupMode::Keep,
       "UTF-8",
       {"25|50|Hello world|", "75|100|Café crème|second line"},
       23.976},
      {"windows-1251.srt",
       "DEFAULT",
       TMarkupMode::Keep,
       "WINDOWS-1251",
       {"25|50|Привет, как твои дела сегодня?|", "75|100|Я думаю, что всё будет хорошо.|Но нам нужно спешить."}},
      // The detector may name the ISO form of the Greek code page; the letters are the same.
      {"windows-1253.srt",
       "DEFAULT",
       TMarkupMode::Keep,
       "",
       {"25|50|Καλημέρα, τι κάνεις σήμερα;|", "75|100|Νομίζω ότι όλα θα πάνε καλά.|Αλλά πρέπει να βιαστούμε."}},
      {"utf8-greek.srt",
       "GREEK",
       TMarkupMode::Keep,
       "UTF-8",
       {"25|50|Καλημέρα, τι κάνεις σήμερα;|", "75|100|Νομίζω ότι όλα θα πάνε καλά.|Αλλά πρέπει να βιαστούμε."}},
      // Made for these tests: UTF-8 lines and a Windows-1251 line in one file; a byte order mark
      // and one Windows-1252 byte; Chinese in UTF-16 and UTF-32 without a byte order mark; MPL2;
      // a MicroDVD file with a title line before its first frame line.
      {"mixed-utf8-windows-1251.srt",
       "DEFAULT",
       TMarkupMode::Keep,
       "UTF-8",
       {"25|50|Привет, как твои дела сегодня?|",
        "75|100|Я думаю, что всё будет хорошо. Но нам нужно спешить, друзья мои.|", "125|150|Нет времени.|"}},
      {"utf8-bom-stray-byte.srt",
       "DEFAULT",
       TMarkupMode::Keep,
       "UTF-8",
       {"25|50|Le café est prêt.|", "75|100|Déjà vu, crème brûlée|"}},
      {"utf16le-no-bom.srt", "DEFAULT", TMarkupMode::Keep, "UTF-16LE", {"25|50|你好，世界|", "75|100|Hello again|"}},
      {"utf32be-no-bom.srt", "DEFAULT", TMarkupMode::Keep, "UTF-32BE", {"25|50|你好，世界|", "75|100|Hello again|"}},
      {"mpl2.txt", "DEFAULT", TMarkupMode::Honour, "ASCII", {"25|50|Hello world|", "75|100|[i:Slanted]|plain"}},
      {"title-line.sub", "DEFAULT", TMarkupMode::Keep, "UTF-8", {"25|50|Hello world|", "75|100|Second|line"}},
      {"markup.srt",
       "DEFAULT",
       TMarkupMode::Keep,
       "ASCII",
       {"25|50|<font color=\"#ffff00\">Tom &amp; Jerry</font>|say&nbsp;&lt;hi&gt;", "75|100|{\\an8}Top line|"}},
      {"markup.srt", "DEFAULT", TMarkupMode::Strip, "ASCII", {"25|50|Tom & Jerry|say\u00A0<hi>", "75|100|Top line|"}},
      {"markup.srt",
       "DEFAULT",
       TMarkupMode::Honour,
       "ASCII",
       {"25|50|Tom & Jerry|[i:say]\u00A0<hi>", "75|100^|[b:Top] line|"}},
      {"markup.sub", "DEFAULT", TMarkupMode::Keep, "ASCII", {"25|50|{y:i}Slanted|plain", "75|100|{Y:b}Bold|too"}},
      {"markup.sub", "DEFAULT", TMarkupMode::Strip, "ASCII", {"25|50|Slanted|plain", "75|100|Bold|too"}},
      {"markup.sub", "DEFAULT", TMarkupMode::Honour, "ASCII", {"25|50|[i:Slanted]|plain", "75|100|[b:Bold]|[b:too]"}},
  };
  for (const TRealFileCase &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.charset + " markup " + std::to_string(static_cast<int>(c.markup)));
    TSubtitle document;
    document.SetKeepMarkup(c.markup != TMarkupMode::Keep);
    document.LoadFromFile((qctest::DataDir() / "real-files" / c.file).string(), true, 25, 0);
    if (!c.fileEncoding.empty()) {
      EXPECT_EQ(document.Encoding().fileEncoding, c.fileEncoding);
    }
    EXPECT_EQ(document.DeclaredFrameRate(), c.declaredRate);
    std::vector<std::string> entries;
    for (int i = 1; i <= document.Count(); ++i) {
      const SubtitleLine entry = document.GetLine(i);
      const std::string &encoding = document.Encoding().textEncoding;
      const TMarkedEntry marked =
          ParseMarkup(DecodeSubtitleText(entry.Text1, CharsetFromName(c.charset), nullptr, encoding),
                      DecodeSubtitleText(entry.Text2, CharsetFromName(c.charset), nullptr, encoding), c.markup);
      entries.push_back(std::to_string(entry.StartFrame) + "|" + std::to_string(entry.EndFrame) +
                        (marked.atTop ? "^" : "") + "|" + ShowLine(marked.line1) + "|" + ShowLine(marked.line2));
    }
    EXPECT_EQ(entries, c.entries);
  }
}

// Valid UTF-8 is read as UTF-8 under the single-byte charsets, never under the multi-byte East
// Asian ones or SYMBOL, whose own text can look like UTF-8.
TEST(RealSubtitleFiles, Utf8FileUnderEveryCharset) {
  const std::string bytes = "\xC3\xA9";
  for (const char *charset : {"ANSI", "GREEK", "RUSSIAN", "TURKISH", "DEFAULT", "BALTIC"}) {
    EXPECT_EQ(DecodeSubtitleText(bytes, CharsetFromName(charset), nullptr, "UTF-8"), QStringLiteral("é")) << charset;
  }
  for (const char *charset : {"SHIFTJIS", "GB2312", "CHINESEBIG5", "HANGEUL", "SYMBOL"}) {
    EXPECT_NE(DecodeSubtitleText(bytes, CharsetFromName(charset), nullptr, "UTF-8"), QStringLiteral("é")) << charset;
  }
}

TEST(Markup, EntitiesAndTagsThatAreText) {
  const struct {
    const char *line;
    const char *stripped;
  } cases[] = {
      {"a < b and c > d", "a < b and c > d"},
      {"R&D; &unknown; &#233;&#xE9;", "R&D; &unknown; éé"},
      {"{not a code} {\\i1}x{\\i0}", "{not a code} x"},
      {"<I>upper</I> <font face=\"x\" color=\"red\">f</font>", "upper f"},
      // Tags of other markups, and the hard space of scripts, as players show them.
      {"<span class=\"a\">in a span</span> <ruby>kan<rt>ji</rt></ruby>", "in a span kanji"},
      {"hard\\hspace, C:\\path", "hard\u00a0space, C:\\path"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ParseMarkupLine(QString::fromUtf8(c.line), TMarkupMode::Strip).PlainText(), QString::fromUtf8(c.stripped))
        << c.line;
  }
  EXPECT_EQ(ShowLine(ParseMarkupLine("<i>a<b>b</i>c</b>", TMarkupMode::Honour)), "[i:a][bi:b][b:c]");
  EXPECT_EQ(ShowLine(ParseMarkupLine("{\\u1}under{\\u0} plain", TMarkupMode::Honour)), "[u:under] plain");
}

// A tag opened on the first line and closed on the second styles both, as in most real files;
// a frame-based {y:...} code lasts to the end of its own line only.
TEST(Markup, TagsOpenAtTheEndOfLineOneGoOnInLineTwo) {
  const struct {
    const char *line1;
    const char *line2;
    const char *shown1;
    const char *shown2;
  } cases[] = {
      {"<i>one", "two</i> three", "[i:one]", "[i:two] three"},
      {"{\\b1}one", "two", "[b:one]", "[b:two]"},
      {"<i>one</i>", "two", "[i:one]", "two"},
      {"{y:i}one", "two", "[i:one]", "two"},
  };
  for (const auto &c : cases) {
    const TMarkedEntry marked = ParseMarkup(c.line1, c.line2, TMarkupMode::Honour);
    EXPECT_EQ(ShowLine(marked.line1), c.shown1) << c.line1;
    EXPECT_EQ(ShowLine(marked.line2), c.shown2) << c.line1;
  }
}

} // namespace
