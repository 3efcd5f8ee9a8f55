// Loading whole files: the readers, the forms real files take, their edge cases, unsupported and
// hostile input.
#include <gtest/gtest.h>

#include <random>

#include "core/common/Errors.h"
#include "core/subtitle/Subtitle.h"
#include "support/TestSupport.h"

namespace {

// An entry written as start|end|text1|text2|text3.
std::string Show(const SubtitleLine &line) {
  return std::to_string(line.StartFrame) + "|" + std::to_string(line.EndFrame) + "|" + line.Text1 + "|" + line.Text2 +
         "|" + line.Text3;
}

struct TLoadResult {
  std::vector<std::string> entries;
  std::string error; // the conversion error's message, if any
  std::vector<std::string> messages;
  std::vector<std::string> warnings; // "Entry N: text", or the text alone for lines of the file
  std::string fileEncoding;
};

TLoadResult Load(const std::string &name, const std::string &bytes, double fps = 25, double frameOffset = 0) {
  qctest::TScratchDir dir;
  qctest::TRecordingSink sink;
  TSubtitle document(&sink);
  TLoadResult result;
  try {
    document.LoadFromFile(dir.Write(name, bytes).string(), true, fps, frameOffset);
  } catch (const TConvertError &error) {
    result.error = error.what();
  }
  for (int i = 1; i <= document.Count(); ++i) {
    result.entries.push_back(Show(document.GetLine(i)));
  }
  result.messages = sink.m_messages;
  for (const TReadWarning &warning : document.ReadWarnings()) {
    result.warnings.push_back(warning.entry > 0 ? "Entry " + std::to_string(warning.entry) + ": " + warning.text
                                                : warning.text);
  }
  result.fileEncoding = document.Encoding().fileEncoding;
  return result;
}

struct TReaderCase {
  const char *what;
  const char *name;
  std::string bytes;
  std::vector<std::string> entries;
  std::string error = {};
  double fps = 25;
  std::vector<std::string> warnings = {};
};

void RunCases(const std::vector<TReaderCase> &cases) {
  for (const TReaderCase &c : cases) {
    SCOPED_TRACE(c.what);
    const TLoadResult result = Load(c.name, c.bytes, c.fps);
    EXPECT_EQ(result.entries, c.entries);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.warnings, c.warnings);
    EXPECT_TRUE(result.messages.empty());
  }
}

// The warning about lines that belong to no entry, as the SubRip reader words it: place is "line
// 4 after entry 1" or "lines 4 and 5 after entry 1", quoted the lines as quoted.
std::string LeftOut(const std::string &place, const std::string &quoted) {
  return place +
         (place.starts_with("lines")
              ? " are neither entry numbers, time lines nor the text of an entry; they are left out: "
              : " is neither an entry number, a time line nor the text of an entry; it is left out: ") +
         quoted;
}

TEST(SrtReader, ReadsEachTimeLineAndItsTextUpToTheFirstBlankLine) {
  RunCases({
      {"one and two text lines, tags stripped",
       "a.srt",
       "1\n00:00:01,500 --> 00:00:04,000\n<i>Hello</i>\n\n2\n00:00:00,500 --> 00:00:05,000\nOne\nTwo\n\n",
       {"38|100|Hello||", "12|125|One|Two|"}},
      {"CR LF line ends; a bare CR ends a line too",
       "a.srt",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\rB\r\n\r\n",
       {"25|50|A|B|"}},
      {"'.' before the milliseconds", "a.srt", "1\n00:00:01.000 --> 00:00:02.000\nA\n", {"25|50|A||"}},
      {"position data after the end time",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000 X1:100 X2:200\nA\n",
       {"25|50|A||"}},
      {"two end millisecond digits are a number of milliseconds",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,00\nKept\n\n",
       {"25|50|A||", "75|100|Kept||"}},
      {"three text lines, the blank line after them dropped",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nA\nB\nC\n\n2\n00:00:03,000 --> 00:00:04,000\nD\n",
       {"25|50|A|B|C", "75|100|D||"}},
      {"an ASS-style \\N breaks the line",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nOne\\Ntwo\\Nthree\nfour\n",
       {"25|50|One|two|three|four"}},
      {"lines after the third are kept in the third, joined by bars",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nA\nB\nC\nD\nE\n",
       {"25|50|A|B|C|D|E"}},
      {"an entry without text does not take the next entry",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nKept\n\n3\n00:00:05,000 --> "
       "00:00:06,000\nC\n",
       {"25|50|||", "75|100|Kept||", "125|150|C||"}},
      {"a missing blank line: the number before the next time line ends the entry",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nKept\n",
       {"25|50|A||", "75|100|Kept||"}},
      {"a missing blank line and number: the time line ends the entry",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nA\nB\n00:00:03,000 --> 00:00:04,000\nKept\n",
       {"25|50|A|B|", "75|100|Kept||"}},
      {"lines after the blank line that ends an entry are named and left out",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\n\nB\nC\n",
       {"25|50|||"},
       "",
       25,
       {LeftOut("lines 4 and 5 after entry 1", "'B', 'C'")}},
      {"a line before the first entry is named",
       "a.srt",
       "Title\n\n1\n00:00:01,000 --> 00:00:02,000\nA\n",
       {"25|50|A||"},
       "",
       25,
       {LeftOut("line 1 before the first entry", "'Title'")}},
      {"blanks alone end an entry",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n \t\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
       {"25|50|A||", "75|100|B||"}},
      {"missing, repeated and non-numeric entry numbers",
       "a.srt",
       "00:00:01,000 --> 00:00:02,000\nA\n\n7\n00:00:03,000 --> 00:00:04,000\nB\n\n7\n\n00:00:05,000 --> "
       "00:00:06,000\nC\n\n#x\n00:00:07,000 --> 00:00:08,000\nD\n",
       {"25|50|A||", "75|100|B||", "125|150|C||", "175|200|D||"}},
      {"the file ends right after a time line", "a.srt", "1\n00:00:01,000 --> 00:00:02,000", {"25|50|||"}},
      {"a byte order mark before the first number",
       "a.srt",
       "\xEF\xBB\xBF"
       "1\n00:00:01,000 --> 00:00:02,000\nA\n",
       {"25|50|A||"}},
      {"text bytes are kept as they are",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\n\xE9t\xE9\t\\\n",
       {"25|50|\xE9t\xE9\t\\||"}},
      {"23.976 fps", "a.srt", "1\n00:01:00,000 --> 01:00:00,000\nA\n", {"1439|86314|A||"}, "", 23.976},
      {"29.97 fps", "a.srt", "1\n00:00:00,000 --> 01:00:00,000\nA\n", {"0|107892|A||"}, "", 29.97},
      {"an entry whose time line is no time line is named line by line",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\naa:00:03,000 --> 00:00:04,000\nB\n\n3\n00:00:05,000 --> "
       "00:00:06,000\nC\n",
       {"25|50|A||", "125|150|C||"},
       "",
       25,
       {LeftOut("lines 5 to 7 after entry 1", "'2', 'aa:00:03,000 --> 00:00:04,000', 'B'")}},
      {"a time beyond the frame numbers",
       "a.srt",
       "1\n00:00:01,000 --> 99999999:00:00,000\nA\n",
       {},
       "'8999999910000' is not a valid integer value"},
  });
}

TEST(MicroDvdReader, ReadsOneEntryPerLine) {
  RunCases({
      {"two text lines", "a.sub", "{100}{200}Hello|World\n", {"100|200|Hello|World|"}},
      {"further bars stay in the third line", "a.sub", "{0}{25}A|B|C|D\n", {"0|25|A|B|C|D"}},
      {"a frame-rate note is no entry", "a.sub", "{1}{1}23.976\n{100}{200}A\n", {"100|200|A||"}},
      {"a number later on is a subtitle", "a.sub", "{100}{200}A\n{1}{1}25\n", {"100|200|A||", "1|1|25||"}},
      {"a number that is not alone is a subtitle", "a.sub", "{1}{1}25|fps\n", {"1|1|25|fps|"}},
      {"style codes stay, tags go", "a.txt", "{100}{200}{y:i}<i>Text</i>\n", {"100|200|{y:i}Text||"}},
      {"an empty first line of text", "a.sub", "{10}{20}|Second\n", {"10|20||Second|"}},
      {"blanks before the first brace of a later line", "a.sub", "{1}{2}A\n   {3}{4}B", {"1|2|A||", "3|4|B||"}},
      {"signs and blanks in the numbers; a frame before 0 is read as 0",
       "a.sub",
       "{ -5}{+7}A\r\n",
       {"0|7|A||"},
       "",
       25,
       {"Entry 1: has a frame before 0 ({ -5}{+7}) on line 1; it is read as frame 0"}},
      {"a byte order mark before the first line", "a.sub", "\xEF\xBB\xBF{1}{2}A\n", {"1|2|A||"}},
      {"blank lines anywhere are skipped", "a.sub", "{1}{2}A\n\n  \n{3}{4}B\r\n\r\n", {"1|2|A||", "3|4|B||"}},
      {"empty braces", "a.sub", "{1}{2}A\n{100}{}B\n{5}{6}C\n", {"1|2|A||"}, "'' is not a valid integer value"},
      {"a blank between the braces",
       "a.sub",
       "{1}{2}A\n{100} {200}B\n",
       {"1|2|A||"},
       "'100} {200}B' is not a valid integer value"},
      {"the frame rate does not matter", "a.sub", "{100}{200}A\n", {"100|200|A||"}, "", 29.97},
  });
}

TEST(SrtReader, ReadsTimeLinesInEveryFormRealFilesUse) {
  struct Case {
    const char *timeLine;
    const char *entry;
  } cases[] = {
      {"0:00:03,000 --> 0:00:04,000", "75|100|A||"},       // one hour digit
      {"00:00:03,000-->00:00:04,000", "75|100|A||"},       // no blanks around the arrow
      {"00:00:03,000   -->   00:00:04,000", "75|100|A||"}, // more blanks
      {" \t00:00:03,000 --> 00:00:04,000", "75|100|A||"},  // leading blanks
      {"00:00:03,000 - > 00:00:04,000", "75|100|A||"},     // a broken arrow
      {"00:00:03,000 -> 00:00:04,000", "75|100|A||"},      // a short arrow
      {"00:00:03.000 --> 00:00:04.000", "75|100|A||"},     // "." before the milliseconds
      {"00:00:03,40 --> 00:00:04,8", "76|100|A||"},        // 40 ms and 8 ms, as players read them
      {"00:00:03 --> 00:00:04", "75|100|A||"},             // no milliseconds
      {"00:00:03,000 --> 00:00:04,000 X1:243 X2:478 Y1:374 Y2:410", "75|100|A||"}, // position data
      {"100:00:00,000 --> 100:00:01,000", "9000000|9000025|A||"},                  // three hour digits
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.timeLine);
    const TLoadResult result = Load("a.srt", std::string("1\n") + c.timeLine + "\nA\n\n");
    EXPECT_EQ(result.entries, std::vector<std::string>{c.entry});
    EXPECT_TRUE(result.warnings.empty());
  }
}

TEST(LoadFromFile, TellsTheFormatByWhatTheFileHoldsWhateverItsName) {
  RunCases({
      {"SubRip in a .sub file", "a.sub", "1\n00:00:01,000 --> 00:00:02,000\nA\n", {"25|50|A||"}},
      {"SubRip in a .txt file", "a.txt", "1\n00:00:01,000 --> 00:00:02,000\nA\n", {"25|50|A||"}},
      {"an upper-case name", "A.SRT", "1\n00:00:01,000 --> 00:00:02,000\nA\n", {"25|50|A||"}},
      {"SubRip after blank lines", "a.srt", "\n\n1\n00:00:01,000 --> 00:00:02,000\nA\n", {"25|50|A||"}},
      {"MicroDVD in a .srt file", "a.srt", "{25}{50}A|B\n", {"25|50|A|B|"}},
      {"MPL2 in a .srt file", "a.srt", "[10][20]A|B\n", {"25|50|A|B|"}},
      {"MicroDVD without an extension", "subtitles", "{25}{50}A\n", {"25|50|A||"}},
      {"MicroDVD after a byte order mark and a blank", "a.sub", "\xEF\xBB\xBF {25}{50}A\n", {"25|50|A||"}},
      {"MicroDVD after a title line",
       "a.sub",
       "My film\n{25}{50}A\n{75}{100}B\n",
       {"25|50|A||", "75|100|B||"},
       "",
       25,
       {"line 1 before the first frame line is no subtitle and left out"}},
      {"MicroDVD after two title lines, the frame rate note still heeded",
       "a.txt",
       "Title\n\nBy me\n{1}{1}25\n{25}{50}A\n",
       {"25|50|A||"},
       "",
       25,
       {"lines 1 and 3 before the first frame line are no subtitle and left out"}},
      {"MicroDVD frames before 0",
       "a.sub",
       "{-10}{-5}A\n{-3}{10}B\n",
       {"0|0|A||", "0|10|B||"},
       "",
       25,
       {"Entry 1: has a frame before 0 ({-10}{-5}) on line 1; it is read as frame 0",
        "Entry 2: has a frame before 0 ({-3}{10}) on line 2; it is read as frame 0"}},
  });
}

TEST(WebVttReader, ReadsCuesTheirSettingsAndTheirTextAsBrowsersDo) {
  const std::string header = "WEBVTT\n\n";
  RunCases({
      {"short and long times, identifiers, header lines",
       "a.vtt",
       "WEBVTT - a title\nKind: captions\n\n1\n00:01.000 --> 00:02.500\nA\n\nsecond cue\n01:00:00.000 --> "
       "01:00:01.000\nB\nC\n",
       {"25|62|A||", "90000|90025|B|C|"}},
      {"a timing line that SubRip would also read",
       "a.srt",
       header + "00:00:01.000 --> 00:00:02.000\nA\n",
       {"25|50|A||"}},
      {"NOTE blocks, and STYLE blocks before the first cue, hold no cue; a later STYLE block is named",
       "a.vtt",
       header + "NOTE a note\nmore of it\n\nSTYLE\n::cue { color: red }\n\n00:01.000 --> 00:02.000\nA\n\n"
                "STYLE\n::cue { color: blue }\n",
       {"25|50|A||"},
       "",
       25,
       {"the STYLE or REGION block on line 12 comes after the first cue, where WebVTT ignores such blocks; left out"}},
      {"a NOTE line followed by a timing line is that cue's identifier, as the rules read it",
       "a.vtt",
       header + "NOTE a note\n00:05.000 --> 00:06.000\nA\n",
       {"125|150|A||"}},
      {"REGION blocks and cues in regions are named",
       "a.vtt",
       header + "REGION\nid:fred\n\n00:01.000 --> 00:02.000 region:fred\nA\n",
       {"25|50|A||"},
       "",
       25,
       {"the REGION block on line 3 is not honoured; cues are placed by their own settings",
        "the cue on line 6 names a region, which is not honoured"}},
      {"a block without a timing line is left out",
       "a.vtt",
       header + "just words\nmore words\n\n00:01.000 --> 00:02.000\nA\n",
       {"25|50|A||"},
       "",
       25,
       {"the block on line 3 is no cue (no timing line such as 00:01.000 --> 00:04.000); left out"}},
      {"line, position and align settings become the cue's place",
       "a.vtt",
       header + "00:01.000 --> 00:02.000 line:0\nA\n\n00:01.000 --> 00:02.000 line:9 align:start\nB\n\n"
                "00:01.000 --> 00:02.000 line:10\nC\n\n00:01.000 --> 00:02.000 line:-1\nD\n\n"
                "00:01.000 --> 00:02.000 line:49.5%,end\nE\n\n00:01.000 --> 00:02.000 line:50%\nF\n\n"
                "00:01.000 --> 00:02.000 align:end\nG\n\n00:01.000 --> 00:02.000 align:left position:10%\nH\n\n"
                "00:01.000 --> 00:02.000 align:center line:1\nI\n",
       {"25|50|{\\cue(50,c,0)}A||", "25|50|{\\cue(0,l,9)}B||", "25|50|{\\cue(50,c,10)}C||", "25|50|{\\cue(50,c,-1)}D||",
        "25|50|{\\cue(50,c,49.5%e)}E||", "25|50|{\\cue(50,c,50%s)}F||", "25|50|{\\cue(100,r,auto)}G||",
        "25|50|{\\cue(10,l,auto)}H||", "25|50|{\\cue(50,c,1)}I||"}},
      {"bold, italic and underline tags stay, the others go",
       "a.vtt",
       header + "00:01.000 --> 00:02.000\n<v.loud Anna>Hi <i>you</i></v> <c.red.x>and <b>me</b></c>\n"
                "<lang de><u>Ja</u></lang> <00:00:01.500>now\n",
       {"25|50|Hi <i>you</i> and <b>me</b>|<u>Ja</u> now|"}},
      {"a ruby keeps its base text",
       "a.vtt",
       header + "00:01.000 --> 00:02.000\n<ruby>\xE6\xBC\xA2<rt>kan</rt>\xE5\xAD\x97<rt><i>ji</i></rt></ruby>!\n",
       {"25|50|\xE6\xBC\xA2\xE5\xAD\x97!||"}},
      {"entities stay for the markup, direction marks become characters, codes are text",
       "a.vtt",
       header + "00:01.000 --> 00:02.000\n&amp;&lt;&lrm;{\\an8}{y:i}{}\n",
       {"25|50|&amp;&lt;\xE2\x80\x8E&#123;\\an8}&#123;y:i}{}||"}},
      {"three lines, the third kept as frame-based files keep it",
       "a.vtt",
       header + "00:01.000 --> 00:02.000\nA\nB\nC\nD\n",
       {"25|50|A|B|C|D"}},
      {"times that are no WebVTT times",
       "a.vtt",
       header + "00:01,000 --> 00:02.000\nA\n\n1:2.000 --> 00:03.000\nB\n\n00:01.000 --> 00:02.000\nC\n",
       {"25|50|C||"},
       "",
       25,
       {"the timing line on line 3 is no WebVTT timing: '00:01,000' is no time: the seconds take a '.' and three "
        "digits of milliseconds; its cue is left out",
        "the timing line on line 6 is no WebVTT timing: '1:2.000' is no time: minutes and seconds take two digits "
        "(mm:ss.ttt or hh:mm:ss.ttt); its cue is left out"}},
      {"a UTF-16 file with its byte order mark",
       "a.vtt",
       [] {
         std::string bytes = "\xFF\xFE";
         for (const char c : std::string("WEBVTT\n\n00:01.000 --> 00:02.000\n\xE9\n")) {
           bytes += c;
           bytes += '\0';
         }
         return bytes;
       }(),
       {"25|50|\xC3\xA9||"}},
      {"a signature that is longer is no signature",
       "a.srt",
       "WEBVTTX\n\n1\n00:00:01,000 --> 00:00:02,000\nA\n",
       {"25|50|A||"},
       "",
       25,
       {LeftOut("line 1 before the first entry", "'WEBVTTX'")}},
  });
}

// The rules browsers follow, case by case; a cue's place is the {\cue(X,A,L)} code that the
// renderer reads (Markup.h).
TEST(WebVttReader, FollowsTheRulesBrowsersReadBy) {
  const std::string header = "WEBVTT\n\n";
  const std::string cue = "00:01.000 --> 00:02.000";
  const auto ignored = [](const std::string &line, const std::string &settings) {
    return "the timing line on line " + line + " has settings WebVTT does not know or values it refuses (" + settings +
           "); they are ignored";
  };
  const auto refused = [](const std::string &line, const std::string &reason) {
    return "the timing line on line " + line + " is no WebVTT timing: " + reason + "; its cue is left out";
  };
  RunCases({
      {"a timing line ends the cue before it without a blank line; a line before it is text of that cue",
       "a.vtt",
       header + "00:01.000 --> 00:02.000\nA\n00:03.000 --> 00:04.000\nB\nan identifier\n00:05.000 --> 00:06.000\nC\n",
       {"25|50|A||", "75|100|B|an identifier|", "125|150|C||"}},
      {"a cue right after the signature line", "a.vtt", "WEBVTT\n" + cue + "\nA\n", {"25|50|A||"}},
      {"a cue right after header lines", "a.vtt", "WEBVTT - a title\nKind: captions\n" + cue + "\nA\n", {"25|50|A||"}},
      {"lines end at CR alone too; lines of blanks at the end of a cue show nothing",
       "a.vtt",
       "WEBVTT\r\r" + cue + "\rA\r   \r00:03.000 --> 00:04.000\r\nB\r\n",
       {"25|50|A||", "75|100|B||"}},
      {"settings glued to the end time, form feeds and tabs between the parts",
       "a.vtt",
       header + "00:01.000-->00:02.000align:start\nA\n\n00:03.000\f-->\f00:04.000\fline:0\fposition:20%\nB\n\n"
                "\t00:05.000\t-->\t00:06.000\tsize:50%\t\nC\n",
       {"25|50|{\\cue(0,l,auto)}A||", "75|100|{\\cue(20,c,0)}B||", "125|150|{\\cue(50,c,auto)}C||"}},
      {"hours of any number of digits",
       "a.vtt",
       header + "123:00:01.000 --> 123:00:02.000\nA\n",
       {"11070025|11070050|A||"}},
      {"timestamps the rules refuse are named with the reason and their cues left out",
       "a.vtt",
       header +
           "00:60.000 --> 00:61.000\nA\n\n60:00.000 --> 61:00.000\nB\n\n00:00:01.000 --> 00:60:00.000\nC\n\n"
           "1:00.000 --> 00:02.000\nD\n\n00:01.00 --> 00:02.000\nE\n\n00:01.000 --> 00:02\nF\n\n"
           "00:01.000 -> --> 00:02.000\nG\n\n" +
           cue + "\nH\n",
       {"25|50|H||"},
       "",
       25,
       {refused("3", "'00:60.000' has 60 seconds, more than 59"),
        "the timing lines on lines 6 and 9 are no WebVTT timing: '60:00.000' (the first of them) has 60 minutes, "
        "more than 59; their cues are left out",
        refused("12", "'1:00.000' is no time: minutes and seconds take two digits (mm:ss.ttt or hh:mm:ss.ttt)"),
        "the timing lines on lines 15 and 18 are no WebVTT timing: '00:01.00' (the first of them) is no time: the "
        "seconds take a '.' and three digits of milliseconds; their cues are left out",
        refused("21", "the start time is not followed by '-->'")}},
      {"a NUL becomes U+FFFD",
       "a.vtt",
       header + cue + "\nA" + std::string(1, '\0') + "B\n",
       {"25|50|A\xEF\xBF\xBD"
        "B||"}},
      {"references are read; what would read as markup stays a reference",
       "a.vtt",
       header + cue + "\n&amp; &lt; &gt; &lrm;&rlm;&nbsp;|&#233;&#xE9;&#128;&#0;&#65 &unknown; a&b &lt;i&gt;x\n",
       {"25|50|&amp; &lt; > \xE2\x80\x8E\xE2\x80\x8F\xC2\xA0|\xC3\xA9\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD"
        "A "
        "&amp;unknown; a&amp;b &lt;i>x||"}},
      {"a tag left open goes on in the next line; an unclosed '<' takes the rest of the text",
       "a.vtt",
       header + cue + "\n<i>one\ntwo</i> three <b\nfour\n",
       {"25|50|<i>one</i>|<i>two</i> three |"}},
      {"an align value the rules do not know is ignored, the one before it stays",
       "a.vtt",
       header + cue + " align:start align:middle\nA\n",
       {"25|50|{\\cue(0,l,auto)}A||"},
       "",
       25,
       {ignored("3", "'align:middle'")}},
      {"settings the rules refuse are ignored and named",
       "a.vtt",
       header + cue + " size:50 position:101% line:1%% line:-1.5x line:2,top size:5.% nothing :x y:\nA\n",
       {"25|50|A||"},
       "",
       25,
       {ignored("3", "'size:50', 'position:101%', 'line:1%%'")}},
      {"position, size and align set where the text stands",
       "a.vtt",
       header + cue + " position:10%,line-left size:30%\nA\n\n" + cue + " position:90% align:end\nB\n\n" + cue +
           " position:30% size:80%\nC\n\n" + cue + " align:right size:40%\nD\n\n" + cue +
           " position:70%,line-right align:left size:20%\nE\n\n" + cue +
           " align:start\n\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\n",
       {"25|50|{\\cue(25,c,auto)}A||", "25|50|{\\cue(90,r,auto)}B||", "25|50|{\\cue(30,c,auto)}C||",
        "25|50|{\\cue(100,r,auto)}D||", "25|50|{\\cue(50,l,auto)}E||",
        "25|50|{\\cue(100,r,auto)}\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D||"}},
      {"line numbers and percentages with their alignment",
       "a.vtt",
       header + cue + " line:-2\nA\n\n" + cue + " line:20%,center\nB\n\n" + cue + " line:100%,end\nC\n\n" + cue +
           " line:2.5 line:3,end\nD\n",
       {"25|50|{\\cue(50,c,-2)}A||", "25|50|{\\cue(50,c,20%c)}B||", "25|50|{\\cue(50,c,100%e)}C||",
        "25|50|{\\cue(50,c,3)}D||"}},
      {"vertical cues are named",
       "a.vtt",
       header + cue + " vertical:rl\nA\n",
       {"25|50|A||"},
       "",
       25,
       {"the cue on line 3 is vertical text, which is drawn horizontally"}},
  });
}

TEST(WebVttReader, FixturesReadAsTheyAreMeant) {
  const struct {
    const char *file;
    std::vector<std::string> entries;
  } cases[] = {
      {"positions.vtt",
       {"25|75|At the bottom||", "100|150|{\\cue(50,c,0)}At the top||", "175|225|{\\cue(50,c,-1)}Bottom again||",
        "250|300|{\\cue(50,c,10%s)}High up|second line|"}},
      {"tags.vtt",
       {"25|75|Hello <i>there</i>, my <b>friend</b>||", "100|150|Fish &amp; chips &lt;3 <u>under</u>||",
        "175|225|\xE6\xBC\xA2\xE5\xAD\x97 later\xC2\xA0on||"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = qctest::ReadBytes(qctest::DataDir() / "webvtt" / c.file);
    const TLoadResult result = Load(c.file, bytes);
    EXPECT_EQ(result.entries, c.entries);
    EXPECT_TRUE(result.warnings.empty());
  }
}

TEST(Mpl2Reader, ReadsTenthsOfASecondBarsAndItalics) {
  RunCases({
      {"two lines", "a.txt", "[10][25]Hello|World\n", {"25|62|Hello|World|"}},
      {"tenths as frames at 23.976", "a.txt", "[600][36000]A\n", {"1439|86314|A||"}, "", 23.976},
      {"a slash sets its line in italics",
       "a.txt",
       "[0][10]/Slanted|plain\n[10][20]plain|/slanted too\n",
       {"0|25|Slanted|plain|", "25|50|plain|slanted too|"}},
      {"blanks inside the brackets and blank lines",
       "a.txt",
       "[ 10 ][ 20 ]A\n\n  \n[30][40]B",
       {"25|50|A||", "75|100|B||"}},
      {"more lines kept in the third", "a.txt", "[0][10]A|B|C|/D\n", {"0|25|A|B|C|D"}},
      {"lines that are no MPL2 lines are named",
       "a.txt",
       "[10][20]A\nstray\n[30][]open end\n[40][50]B\n",
       {"25|50|A||", "100|125|B||"},
       "",
       25,
       {"line 2 after entry 1 is no MPL2 line ([start][end]text); it is left out: 'stray'",
        "line 3 after entry 1 has no end time; it is left out: '[30][]open end'"}},
  });
  // Italics are the markup's own tags, which the renderer honours or removes.
  qctest::TScratchDir dir;
  TSubtitle document;
  document.SetKeepMarkup(true);
  document.LoadFromFile(dir.Write("a.txt", "[0][10]/Slanted|plain|/third|fourth\n").string(), true, 25, 0);
  EXPECT_EQ(Show(document.GetLine(1)), "0|25|<i>Slanted</i>|plain|<i>third</i>|fourth");
}

TEST(LoadFromFile, ReadsEveryEncodingAndNamesTheLinesItMends) {
  const auto utf16 = [](const std::string &ascii, bool littleEndian) {
    std::string out;
    for (char c : ascii) {
      out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
  };
  const auto utf32 = [](const std::string &ascii, bool littleEndian) {
    std::string out;
    for (char c : ascii) {
      out += littleEndian ? std::string{c, '\0', '\0', '\0'} : std::string{'\0', '\0', '\0', c};
    }
    return out;
  };
  const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\nA\n";
  // "“Café”" in UTF-8 and in Windows-1252.
  const std::string utf8Line = "\xE2\x80\x9C"
                               "Caf\xC3\xA9\xE2\x80\x9D";
  const std::string legacyLine = "\x93"
                                 "Caf\xE9\x94";
  struct Case {
    const char *what;
    std::string bytes;
    std::vector<std::string> entries;
    std::string fileEncoding;
    std::vector<std::string> warnings;
  } cases[] = {
      {"UTF-16LE without a byte order mark", utf16(srt, true), {"25|50|A||"}, "UTF-16LE", {}},
      {"UTF-16BE without a byte order mark", utf16(srt, false), {"25|50|A||"}, "UTF-16BE", {}},
      {"UTF-32LE with a byte order mark",
       std::string("\xFF\xFE\0\0", 4) + utf32(srt, true),
       {"25|50|A||"},
       "UTF-32LE",
       {}},
      {"UTF-32BE without a byte order mark", utf32(srt, false), {"25|50|A||"}, "UTF-32BE", {}},
      {"UTF-8 with a byte order mark and one stray byte",
       "\xEF\xBB\xBF" + srt + utf8Line + "\n\n2\n00:00:03,000 --> 00:00:04,000\nCaf\xE9 \xE2\x80\x94\n",
       {"25|50|A|" + utf8Line + "|", "75|100|Caf\xC3\xA9 \xE2\x80\x94||"},
       "UTF-8",
       {"line 8 is not UTF-8 like the rest of the file; it is read as WINDOWS-1252"}},
      {"UTF-8 lines and Windows-1252 lines",
       srt + utf8Line + "\n\n2\n00:00:03,000 --> 00:00:04,000\n" + legacyLine +
           "\n\n3\n00:00:05,000 --> 00:00:06,000\n" + legacyLine + "\n" + utf8Line + "\n",
       {"25|50|A|" + utf8Line + "|", "75|100|" + utf8Line + "||", "125|150|" + utf8Line + "|" + utf8Line + "|"},
       "UTF-8",
       {"lines 8 and 12 are not UTF-8 like the rest of the file; they are read as WINDOWS-1252"}},
      // Its code page is the detector's guess, which a line this short does not pin down.
      {"a file without UTF-8 lines keeps its bytes", srt + legacyLine + "\n", {"25|50|A|" + legacyLine + "|"}, "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const TLoadResult result = Load("a.srt", c.bytes);
    EXPECT_EQ(result.entries, c.entries);
    if (!c.fileEncoding.empty()) {
      EXPECT_EQ(result.fileEncoding, c.fileEncoding);
    }
    EXPECT_EQ(result.warnings, c.warnings);
    EXPECT_TRUE(result.messages.empty());
  }
}

TEST(LoadFromFile, AddsTheFrameOffsetToEveryFrame) {
  EXPECT_EQ(Load("a.srt", "1\n00:00:01,000 --> 00:00:02,000\nA\n", 25, 10).entries,
            std::vector<std::string>{"35|60|A||"});
  // The offset may move an entry before frame 0; the plan deals with that.
  EXPECT_EQ(Load("a.sub", "{100}{200}A\n", 25, -150).entries, std::vector<std::string>{"-50|50|A||"});
}

TEST(LoadFromFile, UnsupportedFileShowsTheMessageAndKeepsTheEntries) {
  qctest::TScratchDir dir;
  const std::string prose = dir.Write("a.txt", "Some words\nand more words\n").string();
  const std::string noTimes = dir.Write("b.srt", "1\n             -->\nA\n").string();
  const std::string good = dir.Write("c.sub", "{1}{2}A\n").string();
  for (const std::string &file : {prose, noTimes, (dir.Path() / "missing.srt").string(), dir.Path().string()}) {
    SCOPED_TRACE(file);
    qctest::TRecordingSink sink;
    TSubtitle document(&sink);
    document.LoadFromFile(file, true, 25, 0);
    EXPECT_EQ(document.Count(), 0);
    document.LoadFromFile(good, true, 25, 0);
    document.LoadFromFile(file, true, 25, 0);
    EXPECT_EQ(document.Count(), 1);
    EXPECT_EQ(sink.m_messages, std::vector<std::string>(2, "Unsupported Subtitle Format !"));
  }
}

TEST(LoadFromFile, ClearFirstFalseAppends) {
  qctest::TScratchDir dir;
  const std::string file = dir.Write("c.sub", "{1}{2}A\n").string();
  TSubtitle document;
  document.LoadFromFile(file, false, 25, 0);
  document.LoadFromFile(file, false, 25, 0);
  EXPECT_EQ(document.Count(), 2);
  document.LoadFromFile(file, true, 25, 0);
  EXPECT_EQ(document.Count(), 1);
}

TEST(GetLine, OneBasedWithEmptyEntriesOutsideTheRange) {
  TSubtitle document;
  document.AddLine(1, 2, "a", "b", "c");
  document.AddLine(3, 4, "", "", "");
  EXPECT_EQ(Show(document.GetLine(1)), "1|2|a|b|c");
  EXPECT_EQ(Show(document.GetLine(document.Count())), "3|4|||");
  for (int index : {0, -1, 3, 1 << 30}) {
    EXPECT_EQ(Show(document.GetLine(index)), "0|0|||") << index;
  }
  std::vector<std::string> viaLines;
  for (const SubtitleLine &line : document.Lines) {
    viaLines.push_back(Show(line));
  }
  EXPECT_EQ(viaLines, (std::vector<std::string>{"1|2|a|b|c", "3|4|||"}));
}

TEST(LoadFromFile, LongLinesAndManyEntries) {
  const std::string longText(4 << 20, 'w');
  EXPECT_EQ(Load("a.sub", "{1}{2}" + longText + "|x\n").entries, std::vector<std::string>{"1|2|" + longText + "|x|"});
  EXPECT_EQ(Load("a.srt", longText + "\n00:00:01,000 --> 00:00:02,000\n" + longText + "\n").entries,
            std::vector<std::string>{"25|50|" + longText + "||"});

  constexpr int kEntries = 1000000;
  std::string srt;
  for (int i = 1; i <= kEntries; ++i) {
    srt += std::to_string(i) + "\n00:00:01,000 --> 00:00:02,000\nLine " + std::to_string(i) + "\n\n";
  }
  qctest::TScratchDir dir;
  TSubtitle document;
  document.LoadFromFile(dir.Write("big.srt", srt).string(), true, 25, 0);
  ASSERT_EQ(document.Count(), kEntries);
  EXPECT_EQ(Show(document.GetLine(kEntries)), "25|50|Line 1000000||");
}

TEST(LoadFromFile, BinaryInputGivesEntriesOrAConversionError) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    std::string bytes(1 + random() % 4000, '\0');
    for (char &byte : bytes) {
      byte = static_cast<char>(random());
    }
    // Half of the files pass a probe so that the readers see the bytes.
    if (round % 2 == 0) {
      bytes = "1\n00:00:01,000 --> 00:00:02,000\n" + bytes;
    } else {
      bytes = "{" + bytes;
    }
    qctest::TScratchDir dir;
    TSubtitle document;
    try {
      document.LoadFromFile(dir.Write(round % 2 == 0 ? "a.srt" : "a.sub", bytes).string(), true, 25, 0);
    } catch (const TConvertError &) {
    }
    if (round % 2 == 0) {
      EXPECT_GE(document.Count(), 1);
    }
  }
}

} // namespace
