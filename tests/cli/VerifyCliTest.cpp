// quillcraft-cli verify: every stream we write passes, so do streams re-written by FFmpeg and
// MKVToolNix however they come out of Matroska, a table of broken files shows each rule firing,
// each profile's rules only in that profile, and convert refuses what its check rejects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

const char *const kFilm = "1\n00:00:01,000 --> 00:00:02,500\nHi\n\n"
                          "2\n00:00:03,000 --> 00:00:04,000\nThere and back\nagain\n\n";

void WriteBytes(const fs::path &file, const std::string &bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

qctest::TRunResult Verify(const fs::path &file) {
  return qctest::RunCli({"verify", file.string()});
}

TEST(Verify, EveryStreamWeWriteAndTheirRewritesFollowTheRules) {
  qctest::TScratchDir dir;
  const fs::path film = dir.Write("film.en.srt", kFilm);
  const fs::path second = dir.Write("film.fr.srt", kFilm);
  const std::vector<std::vector<std::string>> conversions = {
      {"--track", "en=" + film.string(), "--track", "fr=" + second.string(), "--out", (dir.Path() / "pair").string()},
      {film.string(), "--format", "sup", "--out", (dir.Path() / "hd").string()},
      {film.string(), "--format", "sup", "--resolution", "720", "--out", (dir.Path() / "hd720").string()},
      {film.string(), "--fps", "29970", "--out", (dir.Path() / "ntsc").string()},
      {film.string(), "--format", "bdn", "--fps", "23976", "--out", (dir.Path() / "bdn").string()},
      {film.string(), "--format", "bdn", "--fps", "29970", "--drop-frame", "--png", "32", "--colours", "4",
       "--resolution", "576", "--out", (dir.Path() / "bdn-df").string()},
  };
  for (const auto &conversion : conversions) {
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), conversion.begin(), conversion.end());
    const qctest::TRunResult run = qctest::RunCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  // A pair named in capitals, as some tools name it, is found as one.
  fs::copy_file(dir.Path() / "pair.idx", dir.Path() / "PAIR.IDX");
  fs::copy_file(dir.Path() / "pair.sub", dir.Path() / "PAIR.SUB");
  for (const char *result : {"pair.idx", "PAIR.IDX", "hd.sup", "hd720.sup", "ntsc.idx", "bdn.xml", "bdn-df.xml"}) {
    const qctest::TRunResult run = Verify(dir.Path() / result);
    EXPECT_EQ(run.exitCode, 0) << result << ": " << run.out << run.err;
    EXPECT_NE(run.out.find("follows the format's rules"), std::string::npos) << run.out;
  }
  // FFmpeg's DVD subtitle encoder re-writes the pair, MKVToolNix the Blu-ray stream.
  if (qctest::HaveProgram("ffmpeg") && qctest::HaveProgram("mkvextract") && qctest::HaveProgram("mkvmerge")) {
    const fs::path mkv = dir.Path() / "ffmpeg.mkv";
    ASSERT_EQ(qctest::RunProgram("ffmpeg", {"-v", "error", "-y", "-i", (dir.Path() / "ntsc.idx").string(), "-c:s",
                                            "dvdsub", mkv.string()})
                  .exitCode,
              0);
    ASSERT_EQ(qctest::RunProgram("mkvextract", {mkv.string(), "tracks", "0:" + (dir.Path() / "ffmpeg.idx").string()})
                  .exitCode,
              0);
    const qctest::TRunResult ffmpeg = Verify(dir.Path() / "ffmpeg.idx");
    EXPECT_EQ(ffmpeg.exitCode, 0) << ffmpeg.out;
    const fs::path supMkv = dir.Path() / "sup.mkv";
    ASSERT_EQ(qctest::RunProgram("mkvmerge", {"-q", "-o", supMkv.string(), (dir.Path() / "hd.sup").string()}).exitCode,
              0);
    ASSERT_EQ(qctest::RunProgram("mkvextract", {supMkv.string(), "tracks", "0:" + (dir.Path() / "mkv.sup").string()})
                  .exitCode,
              0);
    const qctest::TRunResult mkvtoolnix = Verify(dir.Path() / "mkv.sup");
    EXPECT_EQ(mkvtoolnix.exitCode, 0) << mkvtoolnix.out;
  }
}

// Where the parts of a stream of ours lie.
std::size_t NthSegment(const std::string &sup, unsigned char type, int nth) {
  for (std::size_t at = 0; at + 13 <= sup.size();) {
    const std::size_t size = static_cast<unsigned char>(sup[at + 11]) << 8 | static_cast<unsigned char>(sup[at + 12]);
    if (static_cast<unsigned char>(sup[at + 10]) == type && nth-- == 0) {
      return at;
    }
    at += 13 + size;
  }
  return std::string::npos;
}

// The first sub-picture of a pair of ours (one that fits one pack), its control sequences.
std::size_t FirstSpu(const std::string &sub) {
  const std::size_t packet = sub.find(std::string("\x00\x00\x01\xBD", 4));
  return packet + 9 + static_cast<unsigned char>(sub[packet + 8]) + 1;
}
std::size_t ControlOf(const std::string &sub) {
  const std::size_t spu = FirstSpu(sub);
  return spu + (static_cast<unsigned char>(sub[spu + 2]) << 8 | static_cast<unsigned char>(sub[spu + 3]));
}

TEST(Verify, EachRuleOfABrokenFileFires) {
  qctest::TScratchDir dir;
  const fs::path film = dir.Write("film.srt", kFilm);
  ASSERT_EQ(
      qctest::RunCli({"convert", film.string(), "--format", "sup", "--out", (dir.Path() / "good").string()}).exitCode,
      0);
  ASSERT_EQ(qctest::RunCli({"convert", film.string(), "--out", (dir.Path() / "good").string()}).exitCode, 0);
  const std::string sup = qctest::ReadBytes(dir.Path() / "good.sup");
  const std::string idx = qctest::ReadBytes(dir.Path() / "good.idx");
  const std::string sub = qctest::ReadBytes(dir.Path() / "good.sub");

  const struct {
    const char *name;
    bool vobSub;
    std::function<void(std::string &idx, std::string &bytes)> breakIt;
    const char *finding;
  } cases[] = {
      {"truncated", false, [](std::string &, std::string &s) { s.resize(s.size() - 1); }, "the stream ends inside"},
      {"three objects", false, [](std::string &, std::string &s) { s[NthSegment(s, 0x16, 0) + 13 + 10] = 3; },
       "at most 2 are allowed"},
      {"window off the frame", false, [](std::string &, std::string &s) { s[NthSegment(s, 0x17, 0) + 13 + 2] = 0x7F; },
       "is not inside the"},
      {"time going back", false,
       [](std::string &, std::string &s) {
         const std::size_t second = NthSegment(s, 0x16, 1);
         s.replace(second + 2, 4, std::string(4, '\0'));
       },
       "comes before that of the display set before it"},
      {"object wider than its data", false, [](std::string &, std::string &s) { ++s[NthSegment(s, 0x15, 0) + 13 + 8]; },
       "pixels, not"},
      {"no end segment", false, [](std::string &, std::string &s) { s.erase(NthSegment(s, 0x80, 0), 13); },
       "before the one before it ended"},
      {"decoding after presentation", false, [](std::string &, std::string &s) { s[6] = 0x7F; }, "decoding time"},
      {"too little time to decode", false,
       [](std::string &, std::string &s) {
         const std::size_t second = NthSegment(s, 0x16, 2);
         s.replace(second + 6, 4, s.substr(second + 2, 3) + static_cast<char>(s[second + 5] - 1));
       },
       "the decoder model needs"},
      {"decoded before the set before is shown", false,
       [](std::string &, std::string &s) { s.replace(NthSegment(s, 0x16, 2) + 6, 4, std::string("\0\0\0\1", 4)); },
       "before the display set before it is presented"},
      {"no decoding times and no time to decode", false,
       [](std::string &, std::string &s) {
         for (std::size_t at = 0; at + 13 <= s.size();
              at += 13 + (static_cast<unsigned char>(s[at + 11]) << 8 | static_cast<unsigned char>(s[at + 12]))) {
           s.replace(at + 6, 4, std::string(4, '\0'));
         }
         const std::size_t clear = NthSegment(s, 0x16, 1);
         const std::size_t show = NthSegment(s, 0x16, 2);
         s.replace(show + 2, 4, s.substr(clear + 2, 3) + static_cast<char>(s[clear + 5] + 1));
       },
       "a player needs to decode it"},
      {"times out of order", true,
       [](std::string &i, std::string &) {
         const std::size_t first = i.find("timestamp: 00:00:01:000");
         i.replace(first, 23, "timestamp: 00:00:09:000");
       },
       "comes before that of the sub-picture above it"},
      {"position past the end", true,
       [](std::string &i, std::string &) { i.replace(i.find("filepos: ") + 9, 9, "0FFFFFFFF"); }, "lies past the end"},
      {"no size line", true, [](std::string &i, std::string &) { i.replace(i.find("size:"), 5, "sise:"); },
       "no size line"},
      {"two starts and no stop", true,
       [](std::string &, std::string &s) {
         const std::size_t control = ControlOf(s);
         s[s.find('\x02', control + 24)] = '\x01';
       },
       "stop commands, not one"},
      {"area off the frame", true,
       [](std::string &, std::string &s) {
         const std::size_t area = s.find('\x05', ControlOf(s) + 4);
         s[area + 2] = static_cast<char>(s[area + 2] | 0x0F);
         s[area + 3] = '\xFF';
       },
       "is not inside the"},
      {"a field running into the controls", true,
       [](std::string &, std::string &s) {
         const std::size_t offsets = s.find('\x06', ControlOf(s) + 4);
         const std::size_t control = ControlOf(s) - FirstSpu(s);
         s[offsets + 3] = static_cast<char>((control - 1) >> 8);
         s[offsets + 4] = static_cast<char>((control - 1) & 0xFF);
       },
       "runs into the control sequences"},
      {"an area narrower than the field's lines", true,
       [](std::string &, std::string &s) {
         const std::size_t area = s.find('\x05', ControlOf(s) + 4);
         const int x2 = (static_cast<unsigned char>(s[area + 2]) & 0x0F) << 8 | static_cast<unsigned char>(s[area + 3]);
         s[area + 2] = static_cast<char>((s[area + 2] & 0xF0) | ((x2 - 8) >> 8));
         s[area + 3] = static_cast<char>((x2 - 8) & 0xFF);
       },
       "field is longer than the"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string brokenIdx = idx;
    std::string bytes = c.vobSub ? sub : sup;
    c.breakIt(brokenIdx, bytes);
    fs::path file;
    if (c.vobSub) {
      file = dir.Path() / "broken.idx";
      WriteBytes(file, brokenIdx);
      WriteBytes(dir.Path() / "broken.sub", bytes);
    } else {
      file = dir.Path() / "broken.sup";
      WriteBytes(file, bytes);
    }
    const qctest::TRunResult run = Verify(file);
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find(c.finding), std::string::npos) << run.out;
  }
  // A BDN script against the format and its pictures.
  ASSERT_EQ(
      qctest::RunCli({"convert", film.string(), "--format", "bdn", "--out", (dir.Path() / "good").string()}).exitCode,
      0);
  const std::string bdn = qctest::ReadBytes(dir.Path() / "good.xml");
  const auto replaced = [](std::string text, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const struct {
    const char *name;
    std::string script;
    const char *finding;
  } scripts[] = {
      {"not XML", bdn.substr(0, bdn.size() / 2), "not well formed"},
      {"unknown frame rate", replaced(bdn, "FrameRate=\"25\"", "FrameRate=\"26\""), "the frame rate \"26\""},
      {"out before in", replaced(bdn, "OutTC=\"00:00:02:12\"", "OutTC=\"00:00:00:12\""), "not after it starts"},
      {"a frame the rate has not", replaced(bdn, "InTC=\"00:00:03:00\"", "InTC=\"00:00:03:25\""), "is no timecode"},
      {"a label drop-frame skips",
       replaced(replaced(bdn, "FrameRate=\"25\" DropFrame=\"False\"", "FrameRate=\"29.97\" DropFrame=\"True\""),
                "InTC=\"00:00:03:00\"", "InTC=\"00:01:00:01\""),
       "with dropped frames"},
      {"events overlapping", replaced(bdn, "InTC=\"00:00:03:00\"", "InTC=\"00:00:02:00\""),
       "starts before the event before it ends"},
      {"a wrong count", replaced(bdn, "NumberofEvents=\"2\"", "NumberofEvents=\"3\""), "the script holds 2"},
      {"a picture off the frame", replaced(bdn, "X=\"", "X=\"19"), "is not inside the 1920x1080 frame"},
      {"a picture of another size", replaced(bdn, "Width=\"", "Width=\"1"), "the script states"},
      {"a missing picture", replaced(bdn, "good-pngs/0001.png", "good-pngs/0009.png"), "cannot be opened"},
      {"a picture outside the folder", replaced(bdn, "good-pngs/0001.png", "../0001.png"),
       "not a file name inside the script's folder"},
      // X + Width past 32 bits, and sizes no picture has.
      {"a picture far off the frame", replaced(bdn, "X=\"", "X=\"2147483000"), "is not inside the 1920x1080 frame"},
      {"a picture cut short", replaced(bdn, "good-pngs/0001.png", "cut.png"), "cut short or damaged"},
      {"a picture of damaged data", replaced(bdn, "good-pngs/0001.png", "damaged.png"), "cut short or damaged"},
      {"a picture claiming a huge size", replaced(bdn, "good-pngs/0001.png", "huge.png"), "larger than any"},
  };
  // A picture copied to a full disk (its first 40 bytes), one with garbage after its header, one
  // whose header claims 2147483647 x 2147483647.
  const std::string png = qctest::ReadBytes(dir.Path() / "good-pngs" / "0001.png");
  WriteBytes(dir.Path() / "cut.png", png.substr(0, 40));
  std::string damaged = png;
  for (std::size_t i = 40; i < damaged.size(); ++i) {
    damaged[i] = static_cast<char>(0x5A ^ i);
  }
  WriteBytes(dir.Path() / "damaged.png", damaged);
  std::string huge = png;
  huge.replace(16, 8, "\x7F\xFF\xFF\xFF\x7F\xFF\xFF\xFF");
  WriteBytes(dir.Path() / "huge.png", huge);
  for (const auto &c : scripts) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir.Path() / "broken.xml", c.script);
    const qctest::TRunResult run = Verify(dir.Path() / "broken.xml");
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find(c.finding), std::string::npos) << run.out;
  }
  // Usage and unreadable files.
  EXPECT_EQ(qctest::RunCli({"verify"}).exitCode, 2);
  const qctest::TRunResult text = Verify(film);
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_NE(text.err.find("neither a VobSub index"), std::string::npos) << text.err;
}

// The segments of a stream: where each starts.
std::vector<std::size_t> Segments(const std::string &sup) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 13 <= sup.size();
       at += 13 + (static_cast<unsigned char>(sup[at + 11]) << 8 | static_cast<unsigned char>(sup[at + 12]))) {
    starts.push_back(at);
  }
  return starts;
}
std::uint32_t Be32At(const std::string &s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
         static_cast<unsigned char>(s[at + 1]) << 16 | static_cast<unsigned char>(s[at + 2]) << 8 |
         static_cast<unsigned char>(s[at + 3]);
}
void PutBe32(std::string &s, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    s[at + i] = static_cast<char>(value >> (24 - 8 * i));
  }
}

// Thirty entries close together, so that every display set is timed by the decoder model.
std::string CloseFilm() {
  std::string film;
  for (int i = 0; i < 30; ++i) {
    const int start = 1000 + i * 700;
    const auto time = [](int ms) {
      char text[32];
      std::snprintf(text, sizeof text, "00:00:%02d,%03d", ms / 1000, ms % 1000);
      return std::string(text);
    };
    film += std::to_string(i + 1) + "\n" + time(start) + " --> " + time(start + 600) + "\nLine number " +
            std::to_string(i + 1) + "\nand a second one\n\n";
  }
  return film;
}

TEST(Verify, AStreamOutOfMatroskaIsCleanHoweverItIsExtractedAndWrongDecodingTimesAreFindings) {
  if (!qctest::HaveProgram("ffmpeg") || !qctest::HaveProgram("mkvextract") || !qctest::HaveProgram("mkvmerge")) {
    GTEST_SKIP() << "needs FFmpeg and MKVToolNix";
  }
  qctest::TScratchDir dir;
  const fs::path film = dir.Write("film.srt", CloseFilm());
  ASSERT_EQ(
      qctest::RunCli({"convert", film.string(), "--format", "sup", "--out", (dir.Path() / "ours").string()}).exitCode,
      0);
  const fs::path mkv = dir.Path() / "ours.mkv";
  ASSERT_EQ(qctest::RunProgram("mkvmerge", {"-q", "-o", mkv.string(), (dir.Path() / "ours.sup").string()}).exitCode, 0);
  const fs::path ffmpeg = dir.Path() / "ffmpeg.sup";
  ASSERT_EQ(qctest::RunProgram("ffmpeg",
                               {"-v", "error", "-y", "-i", mkv.string(), "-map", "0:s", "-c", "copy", ffmpeg.string()})
                .exitCode,
            0);
  const fs::path extracted = dir.Path() / "mkvextract.sup";
  ASSERT_EQ(qctest::RunProgram("mkvextract", {mkv.string(), "tracks", "0:" + extracted.string()}).exitCode, 0);
  const struct {
    fs::path file;
    const char *note;
  } clean[] = {{ffmpeg, "all equal to the presentation times"}, {extracted, "all zero"}};
  for (const auto &c : clean) {
    SCOPED_TRACE(c.file.filename().string());
    const qctest::TRunResult run = Verify(c.file);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("note: the decoding times are " + std::string(c.note)), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("of 60 display sets: follows the format's rules (profile bluray)"), std::string::npos)
        << run.out;
  }
  // Given and wrong: every decoding time a tick before its presentation, or one after it.
  std::string tight = qctest::ReadBytes(ffmpeg);
  for (const std::size_t at : Segments(tight)) {
    PutBe32(tight, at + 6, Be32At(tight, at + 2) - 1);
  }
  WriteBytes(dir.Path() / "tight.sup", tight);
  std::string late = qctest::ReadBytes(extracted);
  const std::size_t third = NthSegment(late, 0x16, 2);
  PutBe32(late, third + 6, Be32At(late, third + 2) + 90);
  WriteBytes(dir.Path() / "late.sup", late);
  for (const auto &[name, finding] : {std::pair{"tight.sup", "less than the"}, {"late.sup", "comes after its"}}) {
    SCOPED_TRACE(name);
    const qctest::TRunResult run = Verify(dir.Path() / name);
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find(finding), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(decoder-model, bluray)"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("note:"), std::string::npos) << run.out;
  }
}

// The first sub-picture's first control command of a kind (its byte), or npos.
std::size_t SpuCommand(const std::string &sub, unsigned char wanted) {
  for (std::size_t at = ControlOf(sub) + 4; at < sub.size();) {
    const unsigned char command = static_cast<unsigned char>(sub[at]);
    if (command == wanted) {
      return at;
    }
    const int arguments = command == 3 || command == 4 ? 2 : command == 5 ? 6 : command == 6 ? 4 : 0;
    if (command == 0xFF || command > 6) {
      break;
    }
    at += 1 + arguments;
  }
  return std::string::npos;
}

TEST(Verify, EachProfileRuleFiresOnlyInItsProfiles) {
  qctest::TScratchDir dir;
  const fs::path film = dir.Write("film.srt", kFilm);
  for (const std::vector<std::string> &conversion :
       std::vector<std::vector<std::string>>{{"--format", "sup", "--out", "good"},
                                             {"--out", "good"},
                                             {"--format", "bdn", "--out", "good"},
                                             {"--format", "bdn", "--png", "32", "--out", "deep"},
                                             {"--format", "bdn", "--out", "my film"}}) {
    std::vector<std::string> args = {"convert", film.string()};
    args.insert(args.end(), conversion.begin(), conversion.end() - 1);
    args.push_back((dir.Path() / conversion.back()).string());
    ASSERT_EQ(qctest::RunCli(args).exitCode, 0);
  }
  const std::string sup = qctest::ReadBytes(dir.Path() / "good.sup");
  const std::string idx = qctest::ReadBytes(dir.Path() / "good.idx");
  const std::string sub = qctest::ReadBytes(dir.Path() / "good.sub");
  const std::string bdn = qctest::ReadBytes(dir.Path() / "good.xml");
  const auto supOf = [&](const std::function<void(std::string &)> &breakIt) {
    std::string bytes = sup;
    breakIt(bytes);
    return bytes;
  };
  const auto subOf = [&](const std::function<void(std::string &)> &breakIt) {
    std::string bytes = sub;
    breakIt(bytes);
    return bytes;
  };
  enum TKind { kSup, kPair, kBdn };
  const struct {
    const char *name;
    TKind kind;
    std::string bytes; // the stream, the picture stream or the script; empty: the file as converted
    std::string file;  // a converted BDN script to take instead
    const char *rule;
    std::vector<std::string> firesIn;
  } cases[] = {
      {"a 2160-line stream",
       kSup,
       supOf([](std::string &s) {
         for (const std::size_t at : Segments(s)) {
           PutBe32(s, at + 6, 0); // decoding times as a muxer leaves them: the model at 2160 lines decides
           if (static_cast<unsigned char>(s[at + 10]) == 0x16) {
             s.replace(at + 13, 4, std::string("\x0F\x00\x08\x70", 4));
           }
         }
       }),
       "",
       "frame-size",
       {"bluray", "authoring"}},
      {"a colour out of the video range",
       kSup,
       supOf([](std::string &s) {
         const std::size_t palette = NthSegment(s, 0x14, 0) + 13;
         for (std::size_t at = palette + 2; at + 5 <= palette + 2 + 5 * 8; at += 5) {
           if (s[at + 4] != 0) {
             s[at + 1] = static_cast<char>(250);
             break;
           }
         }
       }),
       "",
       "palette-range",
       {"uhd"}},
      {"a display set off the frame grid",
       kSup,
       supOf([](std::string &s) {
         const std::size_t second = NthSegment(s, 0x16, 1);
         const std::size_t third = NthSegment(s, 0x16, 2);
         for (const std::size_t at : Segments(s)) {
           if (at >= second && at < third) {
             PutBe32(s, at + 2, Be32At(s, at + 2) + 7);
             PutBe32(s, at + 6, Be32At(s, at + 6) + 7);
           }
         }
       }),
       "",
       "times-on-frames",
       {"authoring"}},
      {"a display set without time to decode",
       kSup,
       supOf([](std::string &s) {
         const std::size_t second = NthSegment(s, 0x16, 2);
         s.replace(second + 6, 4, s.substr(second + 2, 3) + static_cast<char>(s[second + 5] - 1));
       }),
       "",
       "decoder-model",
       {"bluray", "uhd", "authoring"}},
      {"a sub-picture at an odd place",
       kPair,
       subOf([](std::string &s) {
         const std::size_t area = SpuCommand(s, 0x05) + 1;
         const unsigned x1 =
             (static_cast<unsigned char>(s[area]) << 4 | static_cast<unsigned char>(s[area + 1]) >> 4) + 1;
         const unsigned x2 =
             ((static_cast<unsigned char>(s[area + 1]) & 0x0F) << 8 | static_cast<unsigned char>(s[area + 2])) + 1;
         s[area] = static_cast<char>(x1 >> 4);
         s[area + 1] = static_cast<char>((x1 & 0x0F) << 4 | x2 >> 8);
         s[area + 2] = static_cast<char>(x2 & 0xFF);
       }),
       "",
       "even-areas",
       {"dvd-player"}},
      {"a sub-picture without contrasts",
       kPair,
       subOf([](std::string &s) { s[SpuCommand(s, 0x04)] = 0x03; }),
       "",
       "palette-entries",
       {"dvd-player"}},
      {"a frame no DVD has", kPair, "", "", "frame-size", {"dvd-player"}},
      {"a picture without Width and Height",
       kBdn,
       std::regex_replace(bdn, std::regex(" Width=\"[0-9]+\" Height=\"[0-9]+\""), "",
                          std::regex_constants::format_first_only),
       "",
       "stated-picture-size",
       {"authoring"}},
      {"a 2-frame gap",
       kBdn,
       std::regex_replace(bdn, std::regex("InTC=\"00:00:03:00\""), "InTC=\"00:00:02:14\""),
       "",
       "event-gaps",
       {"authoring"}},
      {"32-bit pictures", kBdn, "", "deep.xml", "indexed-pngs", {"authoring"}},
      {"a picture name with a space", kBdn, "", "my film.xml", "png-names", {"authoring"}},
      {"a 2160-line script",
       kBdn,
       std::regex_replace(bdn, std::regex("VideoFormat=\"[0-9a-z]+\""), "VideoFormat=\"2160p\""),
       "",
       "frame-size",
       {"bluray", "authoring"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file;
    switch (c.kind) {
    case kSup:
      file = dir.Path() / "broken.sup";
      WriteBytes(file, c.bytes);
      break;
    case kPair: {
      file = dir.Path() / "broken.idx";
      std::string brokenIdx = idx;
      if (c.bytes.empty()) {
        brokenIdx.replace(brokenIdx.find("size: 720x576"), 13, "size: 720x578");
      }
      WriteBytes(file, brokenIdx);
      WriteBytes(dir.Path() / "broken.sub", c.bytes.empty() ? sub : c.bytes);
      break;
    }
    case kBdn:
      file = c.file.empty() ? dir.Path() / "good-broken.xml" : dir.Path() / c.file;
      if (c.file.empty()) {
        ASSERT_NE(c.bytes, bdn);
        WriteBytes(file, c.bytes);
      }
      break;
    }
    const std::vector<std::string> profiles = c.kind == kPair
                                                  ? std::vector<std::string>{"dvd-player", "player"}
                                                  : std::vector<std::string>{"bluray", "uhd", "authoring", "player"};
    for (const std::string &profile : profiles) {
      SCOPED_TRACE(profile);
      const qctest::TRunResult run = qctest::RunCli({"verify", "--profile", profile, file.string()});
      const bool fires = std::find(c.firesIn.begin(), c.firesIn.end(), profile) != c.firesIn.end();
      EXPECT_EQ(run.out.find("(" + std::string(c.rule) + ", " + profile + ")") != std::string::npos, fires) << run.out;
      // Elsewhere it is clean; our pairs' odd-sized pictures are a dvd-player finding of their own.
      if (!fires && !(c.kind == kPair && profile == "dvd-player")) {
        EXPECT_EQ(run.exitCode, 0) << run.out;
      } else if (fires) {
        EXPECT_EQ(run.exitCode, 1) << run.out;
      }
    }
  }
  // The options that tune a profile's rules.
  WriteBytes(dir.Path() / "good-broken.xml",
             std::regex_replace(bdn, std::regex("InTC=\"00:00:03:00\""), "InTC=\"00:00:02:14\""));
  EXPECT_EQ(
      qctest::RunCli({"verify", "--profile", "authoring", "--min-gap", "2", (dir.Path() / "good-broken.xml").string()})
          .exitCode,
      0);
  const qctest::TRunResult otherRate =
      qctest::RunCli({"verify", "--profile", "authoring", "--fps", "23976", (dir.Path() / "good.xml").string()});
  EXPECT_NE(otherRate.out.find("not at the project's 23976"), std::string::npos) << otherRate.out;
  // A profile for another kind of file, and options of another profile.
  const qctest::TRunResult wrongKind =
      qctest::RunCli({"verify", "--profile", "dvd-player", (dir.Path() / "good.sup").string()});
  EXPECT_EQ(wrongKind.exitCode, 1);
  EXPECT_NE(wrongKind.err.find("profile dvd-player checks VobSub pairs"), std::string::npos) << wrongKind.err;
  EXPECT_EQ(qctest::RunCli({"verify", "--min-gap", "2", (dir.Path() / "good.xml").string()}).exitCode, 2);
}

TEST(Verify, JsonLinesNameRuleProfileTimeEntryAndSeverity) {
  qctest::TScratchDir dir;
  const fs::path film = dir.Write("film.srt", kFilm);
  ASSERT_EQ(
      qctest::RunCli({"convert", film.string(), "--format", "sup", "--out", (dir.Path() / "good").string()}).exitCode,
      0);
  std::string sup = qctest::ReadBytes(dir.Path() / "good.sup");
  const std::size_t second = NthSegment(sup, 0x16, 2);
  sup.replace(second + 6, 4, sup.substr(second + 2, 3) + static_cast<char>(sup[second + 5] - 1));
  WriteBytes(dir.Path() / "tight \"one\".sup", sup);
  const qctest::TRunResult run = qctest::RunCli({"verify", "--json", (dir.Path() / "tight \"one\".sup").string()});
  EXPECT_EQ(run.exitCode, 1);
  const std::string file = "\"file\":\"" + (dir.Path() / "tight \\\"one\\\".sup").string() + "\"";
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> split;
    std::istringstream text(run.out);
    for (std::string line; std::getline(text, line);) {
      split.push_back(line);
    }
    return split;
  }();
  // The start line with the schema, the file, its finding and its summary; every line keeps the
  // fields verify has always written, after its event.
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(
      lines[0].rfind("{\"event\":\"start\",\"schema\":\"quillcraft-cli\",\"version\":1,\"command\":\"verify\"", 0), 0u)
      << lines[0];
  EXPECT_EQ(lines[1], "{\"event\":\"file\"," + file + "}");
  EXPECT_EQ(lines[2], "{\"event\":\"finding\"," + file +
                          ",\"rule\":\"decoder-model\",\"profile\":\"bluray\",\"time\":\"0:00:03.000\",\"entry\":3,"
                          "\"severity\":\"error\",\"where\":\"display set 3 at 0:00:03.000\",\"text\":" +
                          lines[2].substr(lines[2].find("\"text\":") + 7));
  EXPECT_EQ(lines[3], "{\"event\":\"summary\"," + file +
                          ",\"severity\":\"summary\",\"kind\":\"Blu-ray subtitle stream\",\"profile\":\"bluray\","
                          "\"items\":4,\"itemsName\":\"display sets\",\"findings\":1}");
  if (qctest::HaveProgram("python3")) {
    WriteBytes(dir.Path() / "lines.json", run.out);
    EXPECT_EQ(qctest::RunProgram("python3", {"-c", "import json,sys\nfor l in open(sys.argv[1]): json.loads(l)",
                                             (dir.Path() / "lines.json").string()})
                  .exitCode,
              0);
  }
}

TEST(Verify, ConvertRefusesAResultItsChosenProfileRejects) {
  qctest::TScratchDir dir;
  const fs::path film = dir.Write("film.srt", kFilm);
  const qctest::TRunResult refused =
      qctest::RunCli({"convert", film.string(), "--format", "bdn", "--png", "32", "--verify-profile", "authoring",
                      "--out", (dir.Path() / "film").string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("Nothing was written"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("indexed-pngs: event 1 at 00:00:01:00"), std::string::npos) << refused.err;
  EXPECT_EQ(qctest::NamesIn(dir.Path()), std::set<std::string>{"film.srt"});
  const qctest::TRunResult delivered = qctest::RunCli({"convert", film.string(), "--format", "bdn", "--verify-profile",
                                                       "authoring", "--out", (dir.Path() / "film").string()});
  EXPECT_EQ(delivered.exitCode, 0) << delivered.err;
  // A profile for another kind of result, and a spumux script, are usage errors.
  EXPECT_EQ(qctest::RunCli({"convert", film.string(), "--format", "sup", "--verify-profile", "dvd-player"}).exitCode,
            2);
  EXPECT_EQ(qctest::RunCli({"convert", film.string(), "--format", "spumux", "--verify-profile", "player"}).exitCode, 2);
}

} // namespace
