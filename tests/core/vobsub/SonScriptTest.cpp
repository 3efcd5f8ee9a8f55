// Tests of the son script parser: timecodes, the job's own scripts, common variants, refusals.
#include <gtest/gtest.h>

#include "VobSubTestFiles.h"
#include "core/common/Errors.h"
#include "core/vobsub/SonScript.h"

namespace {

// The last field counts frames and is divided by the rate: 22 frames at 23.976 are 917.6 ms, so
// 00:00:12:22 gives 12918. Hours, minutes and seconds count as real time even at 29.97. A frame
// number equal to the rate is accepted and carries over: 25 frames at 25 fps are 1000 ms.
TEST(SonTimecode, ConvertsToRoundedMilliseconds) {
  struct TCase {
    const char *text;
    double fps;
    std::int64_t ms;
  };
  const TCase cases[] = {
      {"00:00:00:00", 25, 0},         {"00:00:00:24", 25, 960},        {"00:00:01:00", 25, 1000},
      {"01:00:00:00", 25, 3600000},   {"00:59:59:24", 25, 3599960},    {"00:00:12:22", 23.976, 12918},
      {"00:00:29:23", 23.976, 29959}, {"00:00:29:29", 29.97, 29968},   {"00:00:00:01", 30, 33},
      {"00:00:00:01", 24, 42},        {"010:00:00:00", 25, 36000000},  {"1:2:3:4", 25, 3723160},
      {"00:00:00:25", 25, 1000},      {"02:00:00:00", 29.97, 7200000},
  };
  for (const TCase &c : cases) {
    EXPECT_EQ(SonTimecodeToMs(c.text, c.fps), c.ms) << c.text << " at " << c.fps;
  }
  // Malformed text gives -1 rather than an exception, a value no real timecode can have. Short
  // fields such as 1:2:3:4 and a leading zero as in 010 are accepted, but signs, empty fields,
  // trailing letters and a ten-digit hour are not.
  for (const char *bad : {"", "00:00:00", "00:00:00:00:00", "00:60:00:00", "00:00:60:00", "aa:00:00:00", "00:00:-5:-5",
                          "00:00:00:", "00:00:00:1x", "+1:00:00:00", "0000000000:00:00:00"}) {
    EXPECT_EQ(SonTimecodeToMs(bad, 25), -1) << bad;
  }
}

// The first argument of MakeSonScript picks the TV type: false gives NTSC, true gives PAL.
TEST(SonScript, ReadsTheScriptTheJobWrites) {
  const std::string text =
      qctest::MakeSonScript(false, {{{10, -4, 709, 60}, "00:00:01:00", "00:00:02:15", "Converted_1.bmp"},
                                    {{100, 400, 199, 449}, "01:02:03:04", "01:02:05:00", "Converted_2.bmp"}});
  const TSonScript script = ParseSonScript(text, "CONVERTED.SON", 29.97);
  EXPECT_EQ(script.tvType, TTvType::Ntsc);
  EXPECT_TRUE(script.warnings.empty());
  ASSERT_EQ(script.entries.size(), 2u);
  const TSonEntry &first = script.entries[0];
  EXPECT_EQ(first.lineNumber, 12);
  EXPECT_EQ(first.number, "0001");
  // A negative top is kept as written; clipping to the frame belongs to the planning step.
  EXPECT_EQ(first.area, (TDisplayArea{10, -4, 709, 60}));
  EXPECT_EQ(first.startMs, 1000);
  // 15 frames at 29.97 are 500.5 ms, rounded up to 501 after the two seconds.
  EXPECT_EQ(first.endMs, 2501);
  EXPECT_EQ(first.pictureName, "Converted_1.bmp");
  EXPECT_EQ(first.color, (std::array<std::uint8_t, 4>{1, 2, 0, 3}));
  EXPECT_EQ(first.contrast, (std::array<std::uint8_t, 4>{15, 15, 15, 0}));
  EXPECT_FALSE(first.forced);
  const TSonEntry &second = script.entries[1];
  EXPECT_EQ(second.lineNumber, 14);
  EXPECT_EQ(second.area, (TDisplayArea{100, 400, 199, 449}));
  EXPECT_EQ(second.startMs, 3723133);
  EXPECT_EQ(second.color, first.color) << "Color stays in force";
}

TEST(SonScript, EmptyDocumentHasNoEntries) {
  const TSonScript script = ParseSonScript(qctest::MakeSonScript(true, {}), "s.son", 25);
  EXPECT_EQ(script.tvType, TTvType::Pal);
  EXPECT_TRUE(script.entries.empty());
  // An empty text is no error: it is read as a script without entries.
  EXPECT_TRUE(ParseSonScript("", "s.son", 25).entries.empty());
}

TEST(SonScript, AcceptsCommonVariantsOfTheForm) {
  // Keywords match in either case, tabs and spaces both separate, and LF and CRLF may be mixed. A
  // picture name may contain spaces but loses those at the end of the line, and the last line
  // needs no line end.
  const std::string text = "# made by hand\n"
                           "ST_FORMAT 2\n"
                           "title my film\n"
                           "tv_type pal\n"
                           "\n"
                           "display_area\t( 0  2 719 575 )\n"
                           "CONTRAST (15 15 15 0)\r\n"
                           "sp_number start end file_name\n"
                           "Display_Area (1 2 3 4)\n"
                           "color (4 5 6 7)\n"
                           "1 00:00:01:00 00:00:02:00 a file.bmp  \r\n"
                           "   # a comment between entries\n"
                           "Contrast (1 2 3 4)\n"
                           "0002\t00:00:03:00\t00:00:04:00\tb.bmp\n"
                           "Display_Start forced\n"
                           "Display_Area (5 6 7 8)\n"
                           "3 00:00:05:00 00:00:06:00 c.bmp";
  const TSonScript script = ParseSonScript(text, "s.son", 25);
  ASSERT_EQ(script.entries.size(), 3u);
  EXPECT_EQ(script.entries[0].pictureName, "a file.bmp");
  EXPECT_EQ(script.entries[0].color, (std::array<std::uint8_t, 4>{4, 5, 6, 7}));
  // The Contrast line further down must not reach back: an entry keeps the values in force when it
  // was read.
  EXPECT_EQ(script.entries[0].contrast, (std::array<std::uint8_t, 4>{15, 15, 15, 0}));
  // Entry 0002 has no Display_Area of its own, so it takes over the last one read, as it does with
  // the colours.
  EXPECT_EQ(script.entries[1].area, (TDisplayArea{1, 2, 3, 4}));
  EXPECT_EQ(script.entries[1].color, (std::array<std::uint8_t, 4>{4, 5, 6, 7}));
  EXPECT_EQ(script.entries[1].contrast, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(script.entries[1].pictureName, "b.bmp");
  EXPECT_TRUE(script.entries[2].forced);
  EXPECT_EQ(script.entries[2].area, (TDisplayArea{5, 6, 7, 8}));
  // Comment and blank lines count too, so messages point at the line an editor shows.
  EXPECT_EQ(script.entries[2].lineNumber, 17);
}

// The end is raised to the start, 4000 to 5000 ms, so later steps never meet a negative duration.
// The entry stays in the script.
TEST(SonScript, EndBeforeStartIsWarnedAndShownForNoTime) {
  const TSonScript script = ParseSonScript("Display_Area (0 0 1 1)\n0001 00:00:05:00 00:00:04:00 a.bmp\n", "s.son", 25);
  ASSERT_EQ(script.entries.size(), 1u);
  EXPECT_EQ(script.entries[0].endMs, 5000);
  ASSERT_EQ(script.warnings.size(), 1u);
  EXPECT_EQ(script.warnings[0], "s.son, line 2: entry 0001 ends before it starts; shown for no time");
}

TEST(SonScript, RefusesMalformedLinesNamingFileAndLine) {
  const std::string area = "Display_Area (0 0 9 9)\n";
  // Each message gives the file name passed in and the line of the fault, counting blank and
  // comment lines before it. An entry without an earlier Display_Area is refused, and an area's
  // right or bottom may not be less than its left or top.
  const std::pair<std::string, std::string> cases[] = {
      {area + "0001 00:00:0a:00 00:00:02:00 a.bmp", "s.son, line 2: malformed start timecode '00:00:0a:00'"},
      {area + "0001 00:00:01:00 00:61:02:00 a.bmp", "s.son, line 2: malformed end timecode '00:61:02:00'"},
      {area + "0001 00:00:01:00 00:00:02:00", "s.son, line 2: an entry line needs a number, a start and an end "
                                              "timecode and a picture name"},
      {"0001 00:00:01:00 00:00:02:00 a.bmp", "s.son, line 1: entry 0001 comes before any Display_Area line"},
      {"#\nDisplay_Area (0 0 9)", "s.son, line 2: Display_Area needs four numbers in brackets"},
      {"Display_Area 0 0 9 9", "s.son, line 1: Display_Area needs four numbers in brackets"},
      {"Display_Area (0 0 9 x)", "s.son, line 1: Display_Area needs four numbers in brackets"},
      {"Display_Area (10 0 9 9)", "s.son, line 1: Display_Area right and bottom must not lie before left and top"},
      {"Color (1 2 0 16)", "s.son, line 1: Color values must lie from 0 to 15"},
      {"Contrast (1 2 0 -1)", "s.son, line 1: Contrast values must lie from 0 to 15"},
      {"TV_Type SECAM", "s.son, line 1: TV_Type must be PAL or NTSC"},
      {"\r\n\r\nFrobnicate now", "s.son, line 3: unknown line 'Frobnicate now'"},
  };
  for (const auto &[text, message] : cases) {
    try {
      // The returned script is not needed: a return without an exception is the failure.
      ParseSonScript(text, "s.son", 25);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const TFormatError &error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

} // namespace
