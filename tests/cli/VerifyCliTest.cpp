// quillcraft-cli verify: every stream we write passes, so do streams re-written by FFmpeg and
// MKVToolNix, and a table of broken files shows each rule firing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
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
  for (const char *result : {"pair.idx", "hd.sup", "hd720.sup", "ntsc.idx", "bdn.xml", "bdn-df.xml"}) {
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
  };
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

} // namespace
