// The son script and palette file bytes, and the timecode text of frame counts.
#include <gtest/gtest.h>

#include <cmath>

#include "core/colour/ColourConversions.h"
#include "core/common/Errors.h"
#include "core/vobsub/SonWriter.h"
#include "support/TestSupport.h"

namespace {

// Checks, as exact text and bytes, what the son script writer, the SPF palette writer and
// FramesToTimecode give back. The small formatters are tested first on their own, then whole files
// are written in a scratch folder, closed, read back and compared with literals. These three
// colours feed the palette tests. Each test that touches the disk has its own folder, because a
// palette file that already exists is refused.
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kGray = 0x808080;
constexpr TColor kBlack = 0x000000;

struct TimecodeCase {
  // The frame count is text because FramesToTimecode parses it itself; that lets the table hold a
  // count with blanks around it.
  const char *frames;
  double fps;
  const char *expected;
};

class FramesToTimecodeTest : public testing::TestWithParam<TimecodeCase> {};

TEST_P(FramesToTimecodeTest, GivesTheTimecodeText) {
  const TimecodeCase &c = GetParam();
  EXPECT_EQ(FramesToTimecode(c.frames, c.fps), c.expected) << c.frames << " at " << c.fps;
}

// The fractional rates are the delicate rows. 309 frames at 23.976 last 12.888 s, and 0.888 s is
// 21.3 frames, yet 22 is expected. 719 frames last 29.988 s, where the field must stop at 23,
// since 24 would already be the next second.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, FramesToTimecodeTest,
    testing::Values(TimecodeCase{"0", 25, "00:00:00:00"}, TimecodeCase{"24", 25, "00:00:00:24"},
                    TimecodeCase{"25", 25, "00:00:01:00"}, TimecodeCase{"90000", 25, "01:00:00:00"},
                    TimecodeCase{"89999", 25, "00:59:59:24"},
                    // the frame field runs one per cent fast at the fractional rates ...
                    TimecodeCase{"309", 23.976, "00:00:12:22"},
                    // ... and is held below the rate: 24 -> 23, 30 -> 29
                    TimecodeCase{"719", 23.976, "00:00:29:23"}, TimecodeCase{"899", 29.97, "00:00:29:29"},
                    TimecodeCase{"1499", 24, "00:01:02:11"}, TimecodeCase{"1799", 30, "00:00:59:29"},
                    // negative frame numbers of a frame-based file start at zero
                    TimecodeCase{"-130", 25, "00:00:00:00"}, TimecodeCase{"-1", 29.97, "00:00:00:00"},
                    // ten hours and more: the plain hour digits
                    TimecodeCase{"900000", 25, "10:00:00:00"}, TimecodeCase{"2790012", 25, "31:00:00:12"},
                    TimecodeCase{" 50 ", 25, "00:00:02:00"}),
    [](const testing::TestParamInfo<TimecodeCase> &test) {
      // GoogleTest takes only letters, digits and underscores in a parameter name and needs each
      // name to be unique, so the minus sign and the blank are spelled out: " 50 " at 25 becomes
      // blank50blank_at_25000.
      std::string name;
      for (const char c : std::string(test.param.frames)) {
        name += c == '-' ? std::string("minus") : c == ' ' ? std::string("blank") : std::string(1, c);
      }
      // The rate goes in as thousandths to avoid a decimal point, 23.976 as 23976. Rounding
      // matters because a product that lands just below the whole number would lose one if it were
      // cut off.
      return name + "_at_" + std::to_string(static_cast<int>(std::lround(test.param.fps * 1000)));
    });

// An empty text is refused like any other non-number, while a rate of zero does not throw: it
// gives the zero timecode and one message to the sink, if there is one.
TEST(FramesToTimecode, RefusesATextThatIsNoNumberAndWarnsOfRateZero) {
  EXPECT_THROW(FramesToTimecode("", 25), TConvertError);
  EXPECT_THROW(FramesToTimecode("12a", 25), TConvertError);
  try {
    FramesToTimecode("x1", 25);
    FAIL() << "no error";
  } catch (const TConvertError &error) {
    EXPECT_STREQ(error.what(), "'x1' is not a valid floating point value");
  }
  qctest::TRecordingSink sink;
  EXPECT_EQ(FramesToTimecode("100", 0, &sink), "00:00:00:00");
  EXPECT_EQ(sink.m_messages, std::vector<std::string>{"0 Fps !!!"});
}

TEST(SonScript, EntryNumbersAndLines) {
  // Four digits are a minimum width, not a limit: 9 is padded to 0009, but 12345 keeps its five
  // digits.
  const std::pair<int, const char *> numbers[] = {{1, "0001"},   {9, "0009"},    {10, "0010"},
                                                  {999, "0999"}, {1000, "1000"}, {12345, "12345"}};
  for (const auto &[n, text] : numbers) {
    EXPECT_EQ(SonEntryNumber(n), text);
  }
  // The same number appears twice in different forms: padded at the start of the line, plain in
  // the picture name. Padding the name too would point the script at another file.
  EXPECT_EQ(SonEntryLine(7, "00:00:01:00", "00:00:02:12"), "0007 00:00:01:00 00:00:02:12 Converted_7.bmp");
  EXPECT_EQ(SonDisplayAreaLine(10, 445, 709, 545), "Display_Area (10 445 709 545)");
  // Coordinates left of or above the picture are written as they come, not clamped to zero.
  EXPECT_EQ(SonDisplayAreaLine(-3, -70, 716, 10), "Display_Area (-3 -70 716 10)");
}

const char *const kPalHeader = "st_format 2\r\n"
                               "Display_Start non_forced\r\n"
                               "TV_Type PAL\r\n"
                               "Tape_Type NON_DROP\r\n"
                               "Pixel_Area (0 573)\r\n"
                               "Directory\r\n"
                               "Display_Area (0 2 719 575)\r\n"
                               "Contrast (15 15 15 0)\r\n"
                               "SP_NUMBER START END FILE_NAME\r\n";
// Differs from the PAL header in the TV type and in the last lines of the two areas: 477 and 479
// here, 573 and 575 there.
const char *const kNtscHeader = "st_format 2\r\n"
                                "Display_Start non_forced\r\n"
                                "TV_Type NTSC\r\n"
                                "Tape_Type NON_DROP\r\n"
                                "Pixel_Area (0 477)\r\n"
                                "Directory\r\n"
                                "Display_Area (0 2 719 479)\r\n"
                                "Contrast (15 15 15 0)\r\n"
                                "SP_NUMBER START END FILE_NAME\r\n";

// The colour line belongs to the first entry appended, not to the header, so a script closed
// without entries ends after the header.
TEST(SonScript, WritesHeaderColourLineOnceAndCrLfEverywhere) {
  qctest::TScratchDir dir;
  const std::string empty = (dir.Path() / "EMPTY.SON").string();
  TSonScriptWriter headerOnly(empty, false);
  headerOnly.Close();
  EXPECT_EQ(qctest::ReadBytes(empty), kNtscHeader);

  // A forced run and a stream's own picture names.
  const std::string forced = (dir.Path() / "TRACK2.SON").string();
  TSonScriptWriter forcedScript(forced, false, true, "Track2_");
  // The first entry here has number 3 and still brings the colour line: what counts is being first
  // in this writer, not being number 1.
  forcedScript.AppendEntry(3, 1, 2, 3, 4, "00:00:01:00", "00:00:02:00");
  forcedScript.Close();
  std::string forcedHeader = kNtscHeader;
  forcedHeader.replace(forcedHeader.find("non_forced"), 10, "forced");
  EXPECT_EQ(qctest::ReadBytes(forced), forcedHeader + "Display_Area (1 2 3 4)\r\nColor (1 2 0 3)\r\n"
                                                      "0003 00:00:01:00 00:00:02:00 Track2_3.bmp\r\n");

  const std::string path = (dir.Path() / "CONVERTED.SON").string();
  TSonScriptWriter script(path, true);
  script.AppendEntry(1, 10, 445, 709, 545, "00:00:01:00", "00:00:02:12");
  script.AppendEntry(2, 300, 500, 419, 545, "00:00:03:00", "00:00:04:00");
  // The jump from 2 to 10 is kept as given; the writer does not renumber entries.
  script.AppendEntry(10, 0, 0, 719, 575, "10:00:00:00", "10:00:01:00");
  script.Close();
  EXPECT_EQ(qctest::ReadBytes(path), std::string(kPalHeader) + "Display_Area (10 445 709 545)\r\n"
                                                               "Color (1 2 0 3)\r\n"
                                                               "0001 00:00:01:00 00:00:02:12 Converted_1.bmp\r\n"
                                                               "Display_Area (300 500 419 545)\r\n"
                                                               "0002 00:00:03:00 00:00:04:00 Converted_2.bmp\r\n"
                                                               "Display_Area (0 0 719 575)\r\n"
                                                               "0010 10:00:00:00 10:00:01:00 Converted_10.bmp\r\n");
}

TEST(SpfPalette, SixtyFourBytesTextAntialiasOutlineBlueThenBlack) {
  std::string expected(64, '\0');
  // The length 15 must be spelled out because the literal holds zero bytes; without it the string
  // would end after the first three. Each colour takes four bytes, red, green, blue and zero, so
  // the fourth entry, blue, has its FF at byte 14.
  expected.replace(0, 15, std::string("\xFF\xFF\xFF\0\x80\x80\x80\0\0\0\0\0\0\0\xFF", 15));
  EXPECT_EQ(SpfPaletteBytes(kWhite, kGray, kBlack), expected);

  // Red lowest: 0x00BBGGRR. The top byte of a colour value is not used.
  const std::string mixed = SpfPaletteBytes(ColorFromRGB(255, 230, 20), 0xFF7F7F7F, ColorFromRGB(0, 30, 0));
  // The outline (0, 30, 0) comes out as 00 1E 00 00, and the FF on top of the antialias colour
  // leaves its fourth byte zero.
  EXPECT_EQ(mixed.substr(0, 16), std::string("\xFF\xE6\x14\0\x7F\x7F\x7F\0\0\x1E\0\0\0\0\xFF\0", 16));
  EXPECT_EQ(mixed.substr(16), std::string(48, '\0'));

  qctest::TScratchDir dir;
  const std::string path = (dir.Path() / "CONVERTED.SPF").string();
  WriteSpfPalette(path, kWhite, kGray, kBlack);
  EXPECT_EQ(qctest::ReadBytes(path), expected);
  // The job folder is the job's own: a file already there is never written over.
  EXPECT_THROW(WriteSpfPalette(path, kGray, kGray, kGray), TFileError);
  // The refused write must also leave the first palette untouched, so the check has to come before
  // the file is opened for writing.
  EXPECT_EQ(qctest::ReadBytes(path), expected);
  // A missing folder is an error and is not created on the way.
  EXPECT_THROW(WriteSpfPalette((dir.Path() / "missing" / "CONVERTED.SPF").string(), kWhite, kGray, kBlack), TFileError);
}

} // namespace
