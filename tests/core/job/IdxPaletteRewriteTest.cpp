// The index palette rewrite for the four colour methods, in memory and through the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "core/colour/ColourModel.h"
#include "core/common/Errors.h"
#include "core/job/IdxPaletteRewrite.h"
#include "support/TestSupport.h"

namespace {

// These three read the same whether red or blue is stored first, so they cannot show a mixed-up
// channel order; the test of the replacement lines adds uneven colours for that.
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kGray = 0x808080;
constexpr TColor kBlack = 0x000000;

const std::string kConverterPalette =
    "palette: ffffff, 808080, 000000, 0000ff, 000000, 000000, 000000, 000000, 000000, 000000, 000000, 000000, "
    "000000, 000000, 000000, 000000";
const std::string kConverterCustom = "custom colors: OFF, tridx: 0000, colors: 000000, 000000, 000000, 000000";
// Only the first three of the sixteen entries depend on the colours, in the order white, gray,
// black; the other thirteen are zero. The whole line is exchanged, so the converter's fourth
// entry, 0000ff, goes too.
const std::string kYCrCbPalette =
    "palette: FF807F, 80807F, 008080, 000000, 000000, 000000, 000000, 000000, 000000, 000000, 000000, 000000, "
    "000000, 000000, 000000, 000000";
// The colours stand here in the reverse order of the palette line: black, gray, white, then a
// fixed 0000FF.
const std::string kCustomOn = "custom colors: ON, tridx: 0001, colors: 000000, 808080, FFFFFF, 0000FF";

// An index as a converter writes it, LF line ends, the last line without a break.
std::string ConverterIndex() {
  // Around the two real lines stand near misses: a capital P, a leading space, and "custom" on its
  // own. They must come through as they are, since the key is matched exactly and from the start
  // of the line. One line already ends in CR LF, to show that mixed ends are evened out without
  // doubling the CR.
  return "# VobSub index file, v7 (do not modify this line!)\n"
         "size: 720x576\n" +
         kConverterPalette + "\n" + kConverterCustom +
         "\n"
         "Palette: keep\r\n"
         " palette: keep\n"
         "palette:\n"
         "custom\n"
         "id: el, index: 0\n"
         "timestamp: 00:00:01:000, filepos: 000000000";
}

std::string ExpectedIndex(const std::string &palette, const std::string &custom, const std::string &shortPalette) {
  // The short palette line has its own parameter because it changes with the palette flag, not
  // with the custom-colour one. The last line gains the break that the input lacks.
  return "# VobSub index file, v7 (do not modify this line!)\r\n"
         "size: 720x576\r\n" +
         palette + "\r\n" + custom +
         "\r\n"
         "Palette: keep\r\n"
         " palette: keep\r\n" +
         shortPalette +
         "\r\n"
         "custom\r\n"
         "id: el, index: 0\r\n"
         "timestamp: 00:00:01:000, filepos: 000000000\r\n";
}

TEST(IdxPaletteRewrite, ReplacementLinesOfTheStartColours) {
  EXPECT_EQ(YCrCbPaletteLine(kWhite, kGray, kBlack), kYCrCbPalette);
  EXPECT_EQ(CustomColoursLine(kWhite, kGray, kBlack), kCustomOn);
  // Three different channels pin their order: 255, 230, 20 must come out as FFE614, not 14E6FF.
  // The arguments run from light to dark and the line from dark to light, so 0, 30, 0 comes first
  // as 001E00.
  EXPECT_EQ(CustomColoursLine(ColorFromRGB(255, 230, 20), ColorFromRGB(127, 127, 127), ColorFromRGB(0, 30, 0)),
            "custom colors: ON, tridx: 0001, colors: 001E00, 7F7F7F, FFE614, 0000FF");
}

struct MethodCase {
  const char *name;
  ColourMethod method;
  bool palette; // palette lines replaced
  bool custom;  // custom-colour lines replaced
};

class RewriteByMethod : public testing::TestWithParam<MethodCase> {};

TEST_P(RewriteByMethod, ReplacesOnlyWhatTheMethodSaysAndEndsEveryLineWithCrLf) {
  const MethodCase &c = GetParam();
  const std::string palette = c.palette ? kYCrCbPalette : kConverterPalette;
  const std::string custom = c.custom ? kCustomOn : kConverterCustom;
  // "palette:" alone is eight characters: the key matches, so it is replaced as well.
  const std::string shortPalette = c.palette ? kYCrCbPalette : "palette:";
  EXPECT_EQ(RewriteIdxText(ConverterIndex(), c.method, kWhite, kGray, kBlack),
            ExpectedIndex(palette, custom, shortPalette));
}

// The last argument makes the method's name the end of the test name, so a failure tells which
// method broke. The test framework needs these names unique and without spaces.
INSTANTIATE_TEST_SUITE_P(FourMethods, RewriteByMethod,
                         testing::Values(MethodCase{"PcOnly", ColourMethod::PcOnly, false, false},
                                         MethodCase{"DvdOnly", ColourMethod::DvdOnly, true, false},
                                         MethodCase{"TwoPalettes", ColourMethod::TwoPalettes, true, true},
                                         MethodCase{"SafePalette", ColourMethod::SafePalette, false, false}),
                         [](const testing::TestParamInfo<MethodCase> &test) { return std::string(test.param.name); });

TEST(IdxPaletteRewrite, EdgesOfTheText) {
  // Two palette lines are both replaced; an index without one gains none.
  EXPECT_EQ(RewriteIdxText(kConverterPalette + "\nx\n" + kConverterPalette + "\n", ColourMethod::DvdOnly, kWhite, kGray,
                           kBlack),
            kYCrCbPalette + "\r\nx\r\n" + kYCrCbPalette + "\r\n");
  // The last line has no break and still gets one, yet an empty text stays empty: without a line
  // there is nothing to end.
  EXPECT_EQ(RewriteIdxText("a\nb", ColourMethod::TwoPalettes, kWhite, kGray, kBlack), "a\r\nb\r\n");
  EXPECT_EQ(RewriteIdxText("", ColourMethod::TwoPalettes, kWhite, kGray, kBlack), "");
  // Empty lines stay; a CR inside a line stays; only the CR before LF goes.
  EXPECT_EQ(RewriteIdxText("\n\r\na\rb\r\n", ColourMethod::PcOnly, kWhite, kGray, kBlack), "\r\n\r\na\rb\r\n");
}

TEST(IdxPaletteRewrite, ReplacesTheIndexThroughAPrivateName) {
  qctest::TScratchDir dir;
  dir.Write("Converted.idx", ConverterIndex());
  const std::filesystem::path victim = dir.Write("victim.txt", "keep");
  std::filesystem::create_symlink(victim, dir.Path() / "temp.idx");
  // The folder is passed with its closing slash, as the function puts the file name straight
  // behind it.
  const std::string folder = dir.Path().string() + "/";
  // The default choice is two palettes, so both kinds of line are replaced in the file, just as in
  // memory.
  RewriteIdxPalette(folder, TFixedColourChoice());
  EXPECT_EQ(qctest::ReadBytes(dir.Path() / "Converted.idx"), ExpectedIndex(kYCrCbPalette, kCustomOn, kYCrCbPalette));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "temp.idx")) << "a user's temp.idx is no business of ours";
  EXPECT_EQ(qctest::ReadBytes(victim), "keep");
  // The three are Converted.idx, victim.txt and the link temp.idx.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 3)
      << "no scratch file left";

  // The choice is read when the rewrite runs: safe palette copies.
  dir.Write("Converted.idx", "palette: 1\n");
  RewriteIdxPalette(folder, TFixedColourChoice(ColourMethod::SafePalette));
  // The safe palette changes no palette line, but the file is still written anew, which shows in
  // the LF that became CR LF.
  EXPECT_EQ(qctest::ReadBytes(dir.Path() / "Converted.idx"), "palette: 1\r\n");
}

TEST(IdxPaletteRewrite, AMissingIndexRaisesAndLeavesNoScratchFile) {
  qctest::TScratchDir dir;
  const std::string folder = dir.Path().string() + "/";
  try {
    // Caught by hand because the text matters as well as the type: it has to name the full path of
    // the index that could not be read.
    RewriteIdxPalette(folder, TFixedColourChoice());
    FAIL() << "no error";
  } catch (const TFileError &error) {
    EXPECT_NE(std::string(error.what()).find(folder + "Converted.idx"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

} // namespace
