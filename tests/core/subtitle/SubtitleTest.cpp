// The document's own rules: time conversion, time lines, tag stripping, frame lines, the probes.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "core/common/Errors.h"
#include "core/subtitle/Subtitle.h"
#include "support/TestSupport.h"

namespace {

// The text is read by position: hours from the first two characters, minutes and seconds three and
// six further on, milliseconds from the tenth character to the end. That is why separators do not
// matter and why 40000 milliseconds count as 40 seconds, 1000 frames at 25. Fields have no upper
// limit of 59: 99:99:99,999 is 362439.999 seconds, which at 30 gives 10873199.97 and rounds to
// 10873200.
TEST(TimeToFrames, RoundsInExtendedPrecisionHalfToEven) {
  struct Case {
    const char *time;
    double fps;
    long long frames;
  } cases[] = {
      {"00:00:00,020", 25, 1},         // 0.5 frame plus a hair: plain doubles would give 0
      {"00:00:00,060", 25, 1},         // 1.5 frames less a hair: plain doubles would give 2
      {"00:00:01,500", 25, 38},        // 37.5 goes to the even 38
      {"00:00:00,500", 25, 12},        // 12.5 goes to the even 12
      {"00:00:04,000", 25, 100},       //
      {"00:01:00,000", 23.976, 1439},  // 1438.56
      {"01:00:00,000", 29.97, 107892}, //
      {"00:00:01.500", 25, 38},        // "." before the milliseconds reads like ","
      {"00x00x01x500", 25, 38},        // separators are not examined
      {" 0: 0: 1, 40", 25, 26},        // blanks before each number are skipped
      {"-1:00:00,000", 25, -90000},    // a sign is accepted
      {"00:00:00,000", 30, 0},         //
      {"99:99:99,999", 30, 10873200},  // the largest two-digit fields
      {"00:00:00,40000", 25, 1000},    // milliseconds run to the end of the text
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.time) + " at " + std::to_string(c.fps));
    EXPECT_EQ(TSubtitle::TimeToFrames(c.time, c.fps), c.frames);
  }
}

// The message quotes the field that failed, not the whole time. A text too short for a field
// yields an empty one: "00:00" has hours and minutes but fails at the seconds, while an empty text
// already fails at the hours.
TEST(TimeToFrames, NonNumericFieldRaisesConversionError) {
  struct Case {
    const char *time;
    const char *message;
  } cases[] = {
      {"aa:00:00,000", "'aa' is not a valid integer value"},
      {"00:0b:00,000", "'0b' is not a valid integer value"},
      {"00:00:00,12x", "'12x' is not a valid integer value"},
      {"00:00", "'' is not a valid integer value"},
      {"", "'' is not a valid integer value"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.time);
    try {
      TSubtitle::TimeToFrames(c.time, 25);
      // Records the failure and goes on, so the remaining rows still run.
      ADD_FAILURE() << "no error";
    } catch (const TConvertError &error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// Hours may have one or two digits, the milliseconds may be cut short to two but not run to four,
// and "." works like ",". Blanks around the arrow are optional, and the arrow may be written with
// a blank in place of its second dash. Text after the end time is accepted when a blank separates
// it, as with the coordinates in the second row. An arrow without digits around it is not enough.
TEST(IsTimeLine, TakesEveryFormPlayersRead) {
  struct Case {
    const char *line;
    bool timeLine;
  } cases[] = {
      {"00:00:01,000 --> 00:00:04,000", true},
      {"00:00:01,000 --> 00:00:04,000 X1:100 X2:200", true},
      {"00:00:01,000 --> 00:00:04,00", true},
      {"0:00:01,000 --> 00:00:04,0000", false}, // four millisecond digits
      {"0:00:01,000 --> 0:00:04,000", true},
      {"00:00:01,000-->00:00:04,000", true},
      {" 00:00:01.000  - >  00:00:04.000", true},
      {"00:00:01,000 --> 00:00:04,000x", false}, // something glued to the end time
      {"00:00:01,000 => 00:00:04,000", false},
      {"00:00:01,000 --> ", false},
      {"xxxxxxxxxxxxx-->xxxxxxxxxxxxx", false},
      {"00:001:01,000 --> 00:00:04,000", false}, // three minute digits
      {"", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(TSubtitle::IsTimeLine(c.line), c.timeLine);
  }
}

// Upper and lower case count as different tags, each with its own first occurrence. So a pair in
// "u" and a pair in "U" both go from one text, while a second pair in "i" stays. Opening and
// closing tags are removed independently, whatever their order, and tags with attributes are left
// alone.
TEST(StripTags, RemovesTheFirstOccurrenceOfEachSimpleTag) {
  struct Case {
    const char *text;
    const char *stripped;
  } cases[] = {
      {"<i>Hello</i>", "Hello"},
      {"<b><I>Word</I></b>", "Word"},
      {"<u>a</u> <U>b</U> <B>c</B>", "a b c"},
      {"<i>one</i> <i>two</i>", "one <i>two</i>"},
      {"<font color=\"#ff0000\">red</font>", "<font color=\"#ff0000\">red</font>"},
      {"{y:i}<i>x", "{y:i}x"},
      {"<<i>i>", "<i>"}, // a tag formed by a deletion is not looked for again
      {"</i><i>", ""},
      {"no tags", "no tags"},
      {"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TSubtitle::StripTags(c.text), c.stripped);
  }
}

// The line is cut where "}{" and "}" stand, without checking what lies between. When no "}{" is
// found, the start field runs from the second character to the end of the line and the end field
// begins at the third, which explains the odd "00" in two rows. Blanks before the first brace are
// dropped, those inside braces are kept. The text splits at the first two "|"; any later one stays
// in the third part.
TEST(ParseMicroDvdLine, SplitsByPositions) {
  struct Case {
    const char *line;
    // Frame numbers are still text at this stage, so an empty or signed one comes back as written
    // instead of raising an error.
    fivestrings fields;
  } cases[] = {
      {"{100}{200}Hello|World", {"100", "200", "Hello", "World", ""}},
      {"{0}{25}A|B|C|D", {"0", "25", "A", "B", "C|D"}},
      {"{1}{1}23.976", {"1", "1", "23.976", "", ""}},
      {"{100}{200}{y:i}Text", {"100", "200", "{y:i}Text", "", ""}},
      {"{10}{20}|Second", {"10", "20", "", "Second", ""}},
      {"  {10}{20}x", {"10", "20", "x", "", ""}},
      {"{100}{}x", {"100", "", "x", "", ""}},
      {"{100} {200}x", {"100} {200}x", "00", " {200}x", "", ""}},
      {"{ -5}{+7}a||", {" -5", "+7", "a", "", ""}},
      {"{100}{200}", {"100", "200", "", "", ""}},
      {"{100", {"100", "00", "00", "", ""}},
      {"", {"", "", "", "", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    const fivestrings got = TSubtitle::ParseMicroDvdLine(c.line);
    EXPECT_EQ(got.StartFrame, c.fields.StartFrame);
    EXPECT_EQ(got.EndFrame, c.fields.EndFrame);
    EXPECT_EQ(got.Text1, c.fields.Text1);
    EXPECT_EQ(got.Text2, c.fields.Text2);
    EXPECT_EQ(got.Text3, c.fields.Text3);
  }
}

// These are plain pointers, so a row that puts something before one of them has to turn one side
// into a std::string first.
const char *const kSrtStart = "1\n00:00:01,000 --> 00:00:04,000\nHello\n";
const char *const kFrameStart = "{100}{200}Hello\n";

// Each row goes to both probes, and at most one may claim the file. The deciding line need not
// come first: a blank line or a title may precede it. The last row puts the time line behind more
// than three million bytes, so a probe that reads just the start of the file would miss it.
TEST(Probes, ChooseTheFormatByWhatTheFileHoldsWhateverItsName) {
  struct Case {
    const char *name;
    std::string bytes;
    bool srt;
    bool microDvd;
  } cases[] = {
      {"a.srt", kSrtStart, true, false},
      {"a.Srt", kSrtStart, true, false},
      {"a.SRT", kSrtStart, true, false},
      {".srt", kSrtStart, true, false},
      {"a.srt.bak", kSrtStart, true, false},
      {"a.txt", kSrtStart, true, false},
      {"a.sub", kSrtStart, true, false},
      {"a.srt", std::string("\n") + kSrtStart, true, false}, // time line on line 3
      {"a.srt", "1\r\n00:00:01,000 --> 00:00:04,000\r\n", true, false},
      {"a.srt", "00:00:01,000 --> 00:00:04,000\n", true, false},
      {"a.srt", "1\n             -->\n", false, false},
      {"a.srt", kFrameStart, false, true},
      {"a.sub", kFrameStart, false, true},
      {"a.TXT", kFrameStart, false, true},
      {"a.sub", std::string(" ") + kFrameStart, false, true},
      {"a.sub", std::string("\n") + kFrameStart, false, true},
      {"a.sub", std::string("Title\n") + kFrameStart, false, true},
      {"a.sub", "\xEF\xBB\xBF{100}{200}Hello\n", false, true}, // a byte order mark is not text
      {"a.srt", "\xEF\xBB\xBF" + std::string(kSrtStart), true, false},
      {"a.sub", "[10][20]Hello\n", false, false}, // MPL2
      {"a.sub", "\xEF\xBB\xBF", false, false},
      {"a.srt", "", false, false},
      {"a.sub", "", false, false},
      {"a.srt", std::string(3 << 20, 'x') + "\n00:00:01,000 --> 00:00:04,000\n", true, false},
  };
  for (const Case &c : cases) {
    // Cut to 40 bytes to keep the multi-megabyte row out of the failure message.
    SCOPED_TRACE(std::string(c.name) + ": " + c.bytes.substr(0, 40));
    // A new folder for each row, because names such as a.srt recur with different contents.
    qctest::TScratchDir dir;
    const std::string file = dir.Write(c.name, c.bytes).string();
    EXPECT_EQ(TSubtitle::IsSrtFile(file), c.srt);
    EXPECT_EQ(TSubtitle::IsMicroDvdFile(file), c.microDvd);
  }
}

// The probes answer false here instead of throwing, so callers can ask about any path. The folder
// carries a subtitle extension to show that the name does not help it.
TEST(Probes, MissingFilesAndFoldersAreNoSubtitles) {
  qctest::TScratchDir dir;
  std::filesystem::create_directory(dir.Path() / "folder.srt");
  for (const char *name : {"missing.srt", "missing.sub", "folder.srt"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(TSubtitle::IsSrtFile((dir.Path() / name).string()));
    EXPECT_FALSE(TSubtitle::IsMicroDvdFile((dir.Path() / name).string()));
  }
}

TEST(Probes, UnreadableFileRaisesFileErrorNamingIt) {
  qctest::TScratchDir dir;
  const std::string fifo = (dir.Path() / "pipe.srt").string();
  // Opening a pipe for reading normally waits for a writer, and none ever comes here, so loading
  // has to refuse the pipe without such a wait or the test would hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> files = {fifo};
  if (geteuid() != 0) { // the superuser reads files whatever their permissions
    const std::string locked = dir.Write("locked.sub", kFrameStart).string();
    // Permissions are removed after the contents are written; the other way round the write itself
    // could fail.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    files.push_back(locked);
  }
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    try {
      TSubtitle document;
      document.LoadFromFile(file, true, 25, 0);
      ADD_FAILURE() << "no error";
    } catch (const TFileError &error) {
      // Only the path is looked for, so the rest of the message may be reworded freely.
      EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
    }
  }
}

} // namespace
