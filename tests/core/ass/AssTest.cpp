// ASS/SSA scripts: reading their events, moving effects made still, libass's pictures cut where
// they change, and their palettes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/ass/AssPictures.h"
#include "core/ass/StillEffects.h"
#include "core/colour/PictureQuantiser.h"
#include "core/common/Errors.h"
#include "core/subtitle/Subtitle.h"
#include "support/TestSupport.h"

namespace {

std::filesystem::path Fixture(const char *name) {
  return qctest::DataDir() / "ass" / name;
}

TEST(StillEventText, MovingCodesEndFullyShown) {
  const struct {
    const char *text;
    const char *still;
  } cases[] = {
      {"plain {not a code} text", "plain {not a code} text"},
      {"{\\fad(200,300)\\b1}Hi", "{\\b1}Hi"},
      {"{\\fade(255,0,255,0,100,900,1000)}Hi", "{}Hi"},
      {"{\\an8\\move(10,20,300,40)}Hi", "{\\an8\\pos(300,40)}Hi"},
      {"{\\move(10,20,300,40,100,900)}Hi", "{\\pos(300,40)}Hi"},
      {"{\\t(0,500,\\frz90\\c&H0000FF&)}Hi", "{\\frz90\\c&H0000FF&}Hi"},
      {"{\\t(\\clip(0,0,10,10)\\alpha&H80&)\\fs20}Hi", "{\\clip(0,0,10,10)\\alpha&H80&\\fs20}Hi"},
      {"{\\k20}Ka{\\kf30}ra{\\K10}o{\\ko5}ke{\\kt7}", "{}Ka{}ra{}o{}ke{}"},
      {"{\\fn\\fs24\\fscx120}keep", "{\\fn\\fs24\\fscx120}keep"},
      {"open {\\fad(1,2)", "open {\\fad(1,2)"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(StillEventText(c.text), c.still) << c.text;
  }
}

TEST(AssReader, ReadsDialogueEventsOfAssAndSsaScripts) {
  const struct {
    const char *file;
    std::vector<std::string> entries; // start|end|text at 25 frames per second
  } cases[] = {
      {"styled.ass",
       {"25|75|Bordered and shadowed", "50|125|{\\an8}A sign at the top",
        "100|150|{\\pos(320,200)\\c&H0000FF&}Red at a place", "175|225|{\\fad(500,500)}Fading in and out",
        "250|300|{\\move(100,300,500,300)}Moving\\Nright"}},
      {"old-style.ssa", {"38|62|Old, with commas, in the text"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    TSubtitle document;
    document.LoadFromFile(Fixture(c.file).string(), true, 25, 0);
    EXPECT_EQ(document.Format(), TSubtitleFormat::Ass);
    ASSERT_NE(document.AssScript(), nullptr);
    std::vector<std::string> entries;
    for (const SubtitleLine &line : document.Lines) {
      entries.push_back(std::to_string(line.StartFrame) + "|" + std::to_string(line.EndFrame) + "|" + line.Text1);
    }
    EXPECT_EQ(entries, c.entries);
    EXPECT_TRUE(document.ReadWarnings().empty());
  }
  // A UTF-16 script with its byte order mark reads the same.
  const std::string utf8 = qctest::ReadBytes(Fixture("old-style.ssa"));
  std::string utf16 = "\xFF\xFE";
  for (const char c : utf8) {
    utf16 += c;
    utf16 += '\0';
  }
  qctest::TScratchDir dir;
  TSubtitle document;
  document.LoadFromFile(dir.Write("wide.ssa", utf16).string(), true, 25, 0);
  ASSERT_EQ(document.Count(), 1);
  EXPECT_EQ(document.GetLine(1).Text1, "Old, with commas, in the text");
}

// How many opaque pixels of the picture are near the colour (each channel within 40 levels).
int OpaquePixelsNear(const QImage &picture, int red, int green, int blue) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    const unsigned char *row = picture.constScanLine(y);
    for (int x = 0; x < picture.width(); ++x) {
      const unsigned char *p = row + 4 * x;
      count += p[3] == 255 && std::abs(p[0] - red) < 40 && std::abs(p[1] - green) < 40 && std::abs(p[2] - blue) < 40;
    }
  }
  return count;
}

TEST(AssScriptPictures, CutsTheTimelineWhereThePictureChangesAndShowsEffectsStill) {
  TSubtitle document;
  document.LoadFromFile(Fixture("styled.ass").string(), true, 25, 0);
  TAssScriptPictures pictures(*document.AssScript(), "styled.ass", {1920, 1080, 1.0});
  std::vector<TAssPicture> all;
  pictures.ForEachPicture([&](TAssPicture &&picture, std::size_t) { all.push_back(std::move(picture)); });
  std::vector<std::pair<std::int64_t, std::int64_t>> times;
  for (const TAssPicture &picture : all) {
    times.emplace_back(picture.startMs, picture.endMs);
  }
  // Every start and end cuts; nothing on screen from 6 to 7 s and from 9 to 10 s.
  const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {
      {1000, 2000}, {2000, 3000}, {3000, 4000}, {4000, 5000}, {5000, 6000}, {7000, 9000}, {10000, 12000}};
  ASSERT_EQ(times, expected);
  const auto bottom = [](const TAssPicture &p) { return p.top + p.picture.height(); };
  // Alone at the bottom; with the sign, the picture reaches from the top to the bottom.
  EXPECT_GT(all[0].top, 800);
  EXPECT_LT(all[1].top, 100);
  EXPECT_GT(bottom(all[1]), 900);
  // The sign alone: yellow text (PlayRes scaled 3 times: 22 px fonts become about 66 px).
  EXPECT_LT(bottom(all[2]), 200);
  EXPECT_GT(OpaquePixelsNear(all[2].picture, 255, 255, 0), 2000);
  EXPECT_EQ(OpaquePixelsNear(all[2].picture, 255, 0, 0), 0);
  // The red event at \pos(320,200): centred on x 960, its baseline at y 600.
  EXPECT_GT(OpaquePixelsNear(all[4].picture, 255, 0, 0), 2000);
  EXPECT_NEAR(all[4].left + all[4].picture.width() / 2.0, 960, 30);
  EXPECT_NEAR(bottom(all[4]), 600, 40);
  // The fade drawn fully shown: its text is opaque white.
  EXPECT_GT(OpaquePixelsNear(all[5].picture, 255, 255, 255), 2000);
  // The move drawn where it ends: centred on x 1500.
  EXPECT_NEAR(all[6].left + all[6].picture.width() / 2.0, 1500, 30);
}

TEST(AssScriptPictures, HostileScriptsAreRefusedOrDrawnWithinTheFrame) {
  qctest::TScratchDir dir;
  const std::string head = "[Script Info]\nPlayResX: 10\nPlayResY: 10\n\n[V4+ Styles]\nFormat: Name, Fontsize\n"
                           "Style: Default,100000\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n";
  const std::string drawing =
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,{\\p1}m 0 0 l 100000 0 100000 100000 0 100000\n";
  // Text far taller than any frame is refused before libass draws it, naming the event.
  TSubtitle tall;
  tall.LoadFromFile(dir.Write("tall.ass", head +
                                              "Dialogue: 0,0:00:00.00,0:00:01.00,Default,{\\pos(-100000,-100000)"
                                              "\\fscx100000}W\n" +
                                              drawing)
                        .string(),
                    true, 25, 0);
  ASSERT_NE(tall.AssScript(), nullptr);
  try {
    TAssScriptPictures refused(*tall.AssScript(), "tall.ass", {720, 576, DvdPixelAspect(576, false)});
    ADD_FAILURE() << "text 5.76 billion pixels tall was drawn";
  } catch (const TFormatError &error) {
    EXPECT_EQ(error.Place().file, "tall.ass");
    EXPECT_EQ(error.Place().entry, 1);
    EXPECT_NE(error.Reason().find("pixels tall, more than 8 times the frame's height"), std::string::npos)
        << error.Reason();
  }
  // A drawing of points far outside the frame is drawn within it.
  TSubtitle document;
  document.LoadFromFile(dir.Write("huge.ass", head + drawing).string(), true, 25, 0);
  ASSERT_NE(document.AssScript(), nullptr);
  TAssScriptPictures pictures(*document.AssScript(), "huge.ass", {720, 576, DvdPixelAspect(576, false)});
  pictures.ForEachPicture([](TAssPicture &&picture, std::size_t) {
    EXPECT_GE(picture.left, 0);
    EXPECT_GE(picture.top, 0);
    EXPECT_LE(picture.left + picture.picture.width(), 720);
    EXPECT_LE(picture.top + picture.picture.height(), 576);
  });

  // A script libass cannot read names the file and why.
  try {
    TAssScriptPictures unread("[Script Info]\n\n[Events]\nFormat: Start, End, Text\n", "bare.ass", {720, 576, 1.0});
    ADD_FAILURE() << "a script without styles or type was read";
  } catch (const TFormatError &error) {
    EXPECT_EQ(error.Place().file, "bare.ass");
    EXPECT_NE(error.Reason().find("ScriptType"), std::string::npos) << error.Reason();
  }

  std::string many = "[Script Info]\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n";
  for (std::size_t i = 0; i <= TSubtitle::kMaxAssEvents; ++i) {
    many += "Dialogue: 0,0:00:00.00,0:00:01.00,Default,x\n";
  }
  TSubtitle tooMany;
  try {
    tooMany.LoadFromFile(dir.Write("many.ass", many).string(), true, 25, 0);
    ADD_FAILURE() << "a script of too many events was read";
  } catch (const TQuillcraftError &error) {
    EXPECT_NE(std::string(error.what()).find("more than 100000 events"), std::string::npos) << error.what();
    EXPECT_EQ(error.Place().file, (dir.Path() / "many.ass").string());
  }
}

// A font file as a script's [Fonts] section carries it: every 3 bytes as 4 characters of 6 bits
// plus 33, lines of 80 characters, a last group of 1 or 2 bytes as 2 or 3 characters.
std::string FontsSection(const std::string &name, const std::string &font) {
  std::string encoded;
  for (std::size_t i = 0; i < font.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, font.size() - i);
    std::uint32_t group = 0;
    for (std::size_t b = 0; b < 3; ++b) {
      group = (group << 8) | (b < count ? static_cast<unsigned char>(font[i + b]) : 0u);
    }
    for (std::size_t c = 0; c < count + 1; ++c) {
      encoded += static_cast<char>(((group >> (18 - 6 * c)) & 63) + 33);
    }
  }
  std::string section = "[Fonts]\nfontname: " + name + "\n";
  for (std::size_t i = 0; i < encoded.size(); i += 80) {
    section += encoded.substr(i, 80) + "\n";
  }
  return section;
}

// A font only the script carries draws its text: the same script without it draws otherwise.
TEST(AssScriptPictures, DrawsWithTheFontsTheScriptCarries) {
  // A small font that fontconfig does not know (it lies outside the font folders).
  const std::filesystem::path font = "/usr/share/qt6/doc/global/template/style/icomoon.ttf";
  if (!std::filesystem::is_regular_file(font)) {
    GTEST_SKIP() << font << " is not installed (qt6-base-dev's documentation template)";
  }
  const std::string events = "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Outline\n"
                             "Style: Default,icomoon,40,&H00FFFFFF,0\n\n[Events]\n"
                             "Format: Layer, Start, End, Style, Text\n"
                             "Dialogue: 0,0:00:00.00,0:00:01.00,Default,"
                             "\xEE\xA4\x80\xEE\xA4\x81\xEE\xA4\x82\xEE\xA4\x83 abc\n";
  const std::string head = "[Script Info]\nPlayResX: 640\nPlayResY: 360\n\n";
  const std::string withFont = head + events + "\n" + FontsSection("icomoon_0.ttf", qctest::ReadBytes(font));
  const std::string withoutFont = head + events;
  TAssScriptPictures embedded(withFont, "embedded.ass", {640, 360, 1.0});
  TAssScriptPictures fallback(withoutFont, "fallback.ass", {640, 360, 1.0});
  const TAssPicture drawn = embedded.PictureAt(500);
  const TAssPicture substitute = fallback.PictureAt(500);
  ASSERT_FALSE(drawn.picture.isNull());
  EXPECT_FALSE(!substitute.picture.isNull() && drawn.picture == substitute.picture && drawn.left == substitute.left);
}

TEST(QuantisePicture, KeepsTheColoursCloseWithTheBackgroundAtIndexZero) {
  TSubtitle document;
  document.LoadFromFile(Fixture("styled.ass").string(), true, 25, 0);
  TAssScriptPictures pictures(*document.AssScript(), "styled.ass", {1920, 1080, 1.0});
  TAssPicture picture = pictures.PictureAt(4500); // the sign over the red event: many colours
  ASSERT_FALSE(picture.picture.isNull());
  // A gradient of far more colours than are counted one by one (quantised whole), with a clear
  // border.
  QImage gradient(300, 300, QImage::Format_RGBA8888);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 300; ++x) {
      const bool clear = x < 10 || y < 10;
      unsigned char *p = gradient.scanLine(y) + 4 * x;
      p[0] = static_cast<unsigned char>(x);
      p[1] = static_cast<unsigned char>(y);
      p[2] = static_cast<unsigned char>((x * y) % 251);
      p[3] = clear ? 0 : static_cast<unsigned char>(128 + (x + y) % 128);
    }
  }
  const struct {
    const char *what;
    QImage image;
    int colours;
    double mostDifference;
  } cases[] = {
      {"a script's picture in 255 colours", picture.picture, 255, 1.0},
      {"a script's picture in 4 colours", picture.picture, 4, 8.0},
      {"a gradient in 255 colours (dithered: each pixel off, the areas right)", gradient, 255, 16.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const int colours = c.colours;
    picture.picture = c.image;
    const TQuantisedPicture quantised = QuantisePicture(picture.picture, colours);
    ASSERT_LE(quantised.palette.size(), static_cast<std::size_t>(colours));
    EXPECT_EQ(quantised.palette[0].alpha, 0);
    // No speck where the picture is clear: a clear pixel stays clear.
    int specks = 0;
    // Mean difference per channel, premultiplied so that invisible colour does not count.
    double difference = 0;
    for (int y = 0; y < picture.picture.height(); ++y) {
      const unsigned char *row = picture.picture.constScanLine(y);
      for (int x = 0; x < picture.picture.width(); ++x) {
        const TQuantisedColour &q = quantised.palette[quantised.indices[y * quantised.width + x]];
        specks += row[4 * x + 3] == 0 && q.alpha != 0;
        const unsigned char qc[4] = {q.red, q.green, q.blue, q.alpha};
        for (int channel = 0; channel < 4; ++channel) {
          const double original = channel == 3 ? row[4 * x + 3] : row[4 * x + channel] * row[4 * x + 3] / 255.0;
          const double approx = channel == 3 ? qc[3] : qc[channel] * qc[3] / 255.0;
          difference += std::abs(original - approx);
        }
      }
    }
    difference /= 4.0 * picture.picture.width() * picture.picture.height();
    EXPECT_EQ(specks, 0);
    EXPECT_LT(difference, c.mostDifference);
  }
}

} // namespace
