// Loading whole files: both readers, their edge cases, unsupported and hostile input.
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
  return result;
}

struct TReaderCase {
  const char *what;
  const char *name;
  std::string bytes;
  std::vector<std::string> entries;
  std::string error = {};
  double fps = 25;
};

void RunCases(const std::vector<TReaderCase> &cases) {
  for (const TReaderCase &c : cases) {
    SCOPED_TRACE(c.what);
    const TLoadResult result = Load(c.name, c.bytes, c.fps);
    EXPECT_EQ(result.entries, c.entries);
    EXPECT_EQ(result.error, c.error);
    EXPECT_TRUE(result.messages.empty());
  }
}

TEST(SrtReader, ReadsTimeLinesAndTheThreeLinesAfterThem) {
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
      {"a 28-character time line loses its subtitle",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,00\nLost\n\n",
       {"25|50|A||"}},
      {"three text lines, the blank line after them dropped",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nA\nB\nC\n\n2\n00:00:03,000 --> 00:00:04,000\nD\n",
       {"25|50|A|B|C", "75|100|D||"}},
      {"a fourth text line is dropped", "a.srt", "1\n00:00:01,000 --> 00:00:02,000\nA\nB\nC\nD\n", {"25|50|A|B|C"}},
      {"a time line followed by a blank line swallows the next entry",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nLost\n\n3\n00:00:05,000 --> "
       "00:00:06,000\nC\n",
       {"25|50|||", "125|150|C||"}},
      {"a one-line entry without a blank line takes the next number and time line",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nLost\n",
       {"25|50|A|2|00:00:03,000 --> 00:00:04,000"}},
      {"a second text line after an empty first line is not taken",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\n\nB\nC\n",
       {"25|50|||"}},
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
      {"a probed file without time lines is empty", "a.srt", "x\n             -->\n", {}},
      {"23.976 fps", "a.srt", "1\n00:01:00,000 --> 01:00:00,000\nA\n", {"1439|86314|A||"}, "", 23.976},
      {"29.97 fps", "a.srt", "1\n00:00:00,000 --> 01:00:00,000\nA\n", {"0|107892|A||"}, "", 29.97},
      {"entries before a bad time line stay",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\naa:00:03,000 --> 00:00:04,000\nB\n\n3\n00:00:05,000 --> "
       "00:00:06,000\nC\n",
       {"25|50|A||"},
       "'aa' is not a valid integer value"},
      {"a bad end time", "a.srt", "1\n00:00:01,000 --> 00:00:02,0y0\nA\n", {}, "'0y0' is not a valid integer value"},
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
      {"signs and blanks in the numbers", "a.sub", "{ -5}{+7}A\r\n", {"-5|7|A||"}},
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

TEST(LoadFromFile, AddsTheFrameOffsetToEveryFrame) {
  EXPECT_EQ(Load("a.srt", "1\n00:00:01,000 --> 00:00:02,000\nA\n", 25, 10).entries,
            std::vector<std::string>{"35|60|A||"});
  EXPECT_EQ(Load("a.sub", "{100}{200}A\n", 25, -150).entries, std::vector<std::string>{"-50|50|A||"});
}

TEST(LoadFromFile, UnsupportedFileShowsTheMessageAndKeepsTheEntries) {
  qctest::TScratchDir dir;
  const std::string srtInTxt = dir.Write("a.txt", "1\n00:00:01,000 --> 00:00:02,000\nA\n").string();
  const std::string subInSrt = dir.Write("b.srt", "{1}{2}A\n").string();
  const std::string good = dir.Write("c.sub", "{1}{2}A\n").string();
  for (const std::string &file : {srtInTxt, subInSrt, (dir.Path() / "missing.srt").string(), dir.Path().string()}) {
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
