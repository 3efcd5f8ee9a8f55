// Converting for a film: its frame rate, frame and aspect read from small videos FFmpeg makes,
// the subtitles placed inside a scope film's picture, and the results muxed into a copy of it
// read back by MKVToolNix.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs the command-line converter on small generated films and checks its exit code, its messages
// and the files it leaves. The fixture makes the films once and shares them, so a test may read
// them but must leave them unchanged, and results go to a scratch folder of the test's own.
// ReadSup takes a Blu-ray subtitle stream apart byte by byte, and MkvTracks lists a Matroska
// file's tracks, so that results are judged by independent readers. Tests skip themselves when the
// outside programs they need are not installed.
const char *const kEntries = "1\n00:00:00,500 --> 00:00:01,500\nHello there\n\n"
                             "2\n00:00:01,800 --> 00:00:02,600\nSecond line\n\n";

// The videos, made once for every test of the file.
class ConvertForVideo : public ::testing::Test {
protected:
  // Without both programs this returns early and s_dir stays null, which is the sign SetUp looks
  // for. A failed ASSERT_EQ in the lambda leaves only that lambda call, so the remaining films are
  // still attempted.
  static void SetUpTestSuite() {
    if (!qctest::HaveProgram("ffmpeg") || !qctest::HaveProgram("ffprobe")) {
      return;
    }
    s_dir = new qctest::TScratchDir;
    const auto make = [](const char *name, const std::string &source, std::vector<std::string> extra = {}) {
      std::vector<std::string> args = {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", source};
      // Extra options go after the input and before the output name, because ffmpeg applies
      // options to the file that follows them. The variable film needs its passthrough there:
      // frame 25 falls at 1.00 s and frame 26 at 1.08 s, and a constant output rate would even out
      // that gap.
      args.insert(args.end(), extra.begin(), extra.end());
      args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", (s_dir->Path() / name).string()});
      const qctest::TRunResult run = qctest::RunProgram("ffmpeg", args);
      ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err;
    };
    // A 2.39:1 picture between 140-line bars on a 1080-line frame at 24000/1001.
    make("scope.mkv", "color=c=gray:s=1920x800:r=24000/1001:d=3,pad=1920:1080:0:140:black");
    // An anamorphic NTSC DVD film.
    make("anamorphic.mkv", "color=c=gray:s=720x480:r=30000/1001:d=3,setdar=16/9");
    // 25 frames a second for a second, then half as many.
    make("variable.mp4", "color=c=gray:s=160x120:r=25:d=3,setpts='if(lt(N,25),N,25+(N-25)*2)/25/TB'",
         {"-fps_mode", "passthrough"});
  }
  // Runs after the last test of the suite. Deleting is harmless when nothing was made, since s_dir
  // is then null.
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  // A skip here keeps the test's body from running, so Video never dereferences a null s_dir.
  void SetUp() override {
    if (s_dir == nullptr) {
      GTEST_SKIP() << "ffmpeg or ffprobe is not installed (scripts/install-deps.sh)";
    }
  }
  static fs::path Video(const char *name) { return s_dir->Path() / name; }

  // Owned by the suite: set in SetUpTestSuite, freed in TearDownTestSuite. Null means that no
  // films were made.
  static qctest::TScratchDir *s_dir;
};

qctest::TScratchDir *ConvertForVideo::s_dir = nullptr;

// A Blu-ray stream's display sets: each composition's frame, rate byte and the places and
// sizes of its pictures.
struct TShownPicture {
  // The place is in pixels of the frame, from its top left corner. It comes from the composition,
  // while the width and height come from the object's own segment and stay 0 if none matches.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
struct TSupReadBack {
  // The frame and the rate byte are those of the last composition read, while pictures gathers the
  // objects of every composition in stream order.
  int frameWidth = 0;
  int frameHeight = 0;
  int rateCode = 0;
  std::vector<TShownPicture> pictures;
};

// Reads two bytes, high byte first: 0x04 0x38 gives 1080. The casts matter because a plain char
// may be signed, and a byte from 0x80 up would turn negative. The caller must make sure that at +
// 1 is inside the string.
int Be16(const std::string &bytes, std::size_t at) {
  return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

// Walks the stream segment by segment. Each has a 13-byte header with its time at bytes 2 to 5,
// its type at byte 10 and its payload's length at bytes 11 and 12. Places and sizes are collected
// apart and joined by object id at the end.
TSupReadBack ReadSup(const fs::path &file) {
  const std::string bytes = qctest::ReadBytes(file);
  TSupReadBack read;
  std::vector<std::pair<int, TShownPicture>> placed; // object id, place
  std::vector<std::pair<int, std::pair<int, int>>> sizes;
  // Stops when less than a whole header is left, so an empty file gives zeros and no pictures.
  for (std::size_t at = 0; at + 13 <= bytes.size();) {
    const int type = static_cast<unsigned char>(bytes[at + 10]);
    const std::size_t size = static_cast<std::size_t>(Be16(bytes, at + 11));
    const std::string segment = bytes.substr(at + 13, size);
    // A composition segment: width, height and rate byte come first, and the number of objects is
    // at byte 10. A composition that only clears the screen has no objects and adds no picture.
    if (type == 0x16) {
      read.frameWidth = Be16(segment, 0);
      read.frameHeight = Be16(segment, 2);
      read.rateCode = static_cast<unsigned char>(segment[4]);
      for (int object = 0; object < static_cast<unsigned char>(segment[10]); ++object) {
        // Entries start at byte 11 and take 8 bytes each, so the second begins at byte 19. Within
        // an entry the object id is at 0, x at 4 and y at 6.
        const std::size_t entry = 11 + static_cast<std::size_t>(object) * 8;
        placed.push_back({Be16(segment, entry), {Be16(segment, entry + 4), Be16(segment, entry + 6), 0, 0}});
      }
    } else if (type == 0x15 && (static_cast<unsigned char>(segment[3]) & 0x80) != 0) {
      // Only an object's first fragment, marked by the 0x80 bit, carries the width and height.
      // Reading a later fragment at these offsets would take picture data for a size.
      sizes.push_back({Be16(segment, 0), {Be16(segment, 7), Be16(segment, 9)}});
    }
    at += 13 + size;
  }
  // The join waits until the walk is over because a display set's composition comes before the
  // objects it names. The loop variable is a copy, so the size is filled in there and then stored.
  for (auto [id, picture] : placed) {
    for (const auto &[sizedId, size] : sizes) {
      if (sizedId == id) {
        picture.width = size.first;
        picture.height = size.second;
      }
    }
    read.pictures.push_back(picture);
  }
  return read;
}

// One subtitle track of a Matroska file as mkvmerge -J reads it.
struct TMkvTrack {
  // Tracks of every kind are kept, the video included, so a track's index here counts from the
  // film's first track.
  std::string type;
  std::string codec;
  std::string language;
  bool forced = false;
  bool isDefault = false;
  std::string name;
};

// Leaves the JSON to Python, which prints one line for each track with six fields joined by bars,
// and splits those lines here.
std::vector<TMkvTrack> MkvTracks(const fs::path &file) {
  const qctest::TRunResult run = qctest::RunProgram(
      "python3", {"-c",
                  "import json, subprocess, sys\n"
                  "d = json.loads(subprocess.run(['mkvmerge', '-J', sys.argv[1]], capture_output=True).stdout)\n"
                  "for t in d['tracks']:\n"
                  "    p = t['properties']\n"
                  "    print('|'.join([t['type'], t['codec'], p.get('language', ''), str(p.get('forced_track')),\n"
                  "                    str(p.get('default_track')), p.get('track_name', '')]))\n",
                  file.string()});
  // ASSERT_EQ cannot be used in a function that returns a value, so a failure is recorded and the
  // callers' own check of the track count stops the test.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<TMkvTrack> tracks;
  std::size_t start = 0;
  while (start < run.out.size()) {
    const std::size_t end = run.out.find('\n', start);
    std::vector<std::string> fields;
    std::string line = run.out.substr(start, end - start);
    // Each turn takes the text before the first bar and erases it together with the bar. What
    // remains after the last bar is the sixth field, which is empty for a track without a name.
    for (std::size_t bar; (bar = line.find('|')) != std::string::npos; line.erase(0, bar + 1)) {
      fields.push_back(line.substr(0, bar));
    }
    fields.push_back(line);
    if (fields.size() == 6) {
      // Python prints its booleans as True and False, and None for a property that is absent, so
      // anything but True counts as unset. Lines without exactly six fields, such as a name
      // containing a bar, are left out.
      tracks.push_back({fields[0], fields[1], fields[2], fields[3] == "True", fields[4] == "True", fields[5]});
    }
    start = end == std::string::npos ? run.out.size() : end + 1;
  }
  return tracks;
}

// Python is needed as well, since MkvTracks reads mkvmerge's JSON through it.
bool HaveMkvToolNix() {
  return qctest::HaveProgram("mkvmerge") && qctest::HaveProgram("mkvextract") && qctest::HaveProgram("python3");
}

// The film's values give the same bytes as the options typed by hand, and a value the user gives
// wins with a warning.
TEST_F(ConvertForVideo, TakesTheFramesRateAndAspectOfTheVideo) {
  qctest::TScratchDir dir;
  const fs::path srt = dir.Write("film.en.srt", kEntries);
  const struct {
    const char *video;
    std::vector<std::string> options; // besides --video
    // The last case types no --aspect, so it also expects that a given 4:3 produces the same index
    // as the default.
    std::vector<std::string> typed;   // the same conversion without it
    const char *extension;
    const char *said; // on stderr
  } cases[] = {
      {"scope.mkv",
       {"--format", "sup"},
       {"--format", "sup", "--fps", "23.976", "--resolution", "1080"},
       ".sup",
       "video 23.976 fps (24000/1001), 1920x1080, 16:9: --fps 23.976, --resolution 1080"},
      {"anamorphic.mkv",
       {},
       {"--fps", "29.97", "--aspect", "16:9"},
       ".idx",
       "video 29.970 fps (30000/1001), 720x480, 16:9: --fps 29.97, the NTSC frame 720x480, --aspect 16:9"},
      {"scope.mkv",
       {"--format", "sup", "--fps", "25"},
       {"--format", "sup", "--fps", "25", "--resolution", "1080"},
       ".sup",
       "option --fps 25 is taken as given, though the video"},
      {"anamorphic.mkv",
       {"--aspect", "4:3"},
       {"--fps", "29.97"},
       ".idx",
       "option --aspect 4:3 is taken as given, though the video"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.video) + " " + c.said);
    std::vector<std::string> args = {
        "convert", srt.string(), "--video", Video(c.video).string(), "--out", (dir.Path() / "from-video").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const qctest::TRunResult run = qctest::RunCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    std::vector<std::string> typedArgs = {"convert", srt.string(), "--out", (dir.Path() / "typed").string()};
    typedArgs.insert(typedArgs.end(), c.typed.begin(), c.typed.end());
    const qctest::TRunResult typed = qctest::RunCli(typedArgs);
    ASSERT_EQ(typed.exitCode, 0) << typed.err;
    // Equal bytes show that the video only supplies option values and changes nothing else in the
    // file compared, which is the index in the DVD cases.
    EXPECT_EQ(qctest::ReadBytes(dir.Path() / (std::string("from-video") + c.extension)),
              qctest::ReadBytes(dir.Path() / (std::string("typed") + c.extension)));
  }
  // The stream itself: the film's frame and rate (0x10: 23.976), the first entry on its frame 12.
  const TSupReadBack sup = ReadSup(dir.Path() / "from-video.sup");
  EXPECT_EQ(sup.frameWidth, 1920);
  EXPECT_EQ(sup.frameHeight, 1080);
  const qctest::TRunResult scope = qctest::RunCli({"convert", srt.string(), "--video", Video("scope.mkv").string(),
                                                   "--format", "sup", "--out", (dir.Path() / "scope").string()});
  ASSERT_EQ(scope.exitCode, 0) << scope.err;
  EXPECT_EQ(ReadSup(dir.Path() / "scope.sup").rateCode, 0x10);
  const std::string stream = qctest::ReadBytes(dir.Path() / "scope.sup");
  // Bytes 2 to 5 hold the first segment's time. The entry starts at 0.5 s, which is 11.988 frames
  // at 24000/1001 and so lands on frame 12; without that rounding the time would be 45000.
  ASSERT_GE(stream.size(), 6u);
  // 12 frames of 1001/24000 s: 45045 ticks of 90 kHz.
  EXPECT_EQ((Be16(stream, 2) << 16) | Be16(stream, 4), 45045);
  const std::string idx = qctest::ReadBytes(dir.Path() / "typed.idx");
  EXPECT_NE(idx.find("size: 720x480"), std::string::npos);
}

TEST_F(ConvertForVideo, AVariableRateIsRefusedUnlessTheRateIsGiven) {
  // With --name-after-input the results are written beside the subtitle file, so this folder's
  // listing shows whatever a run has left.
  qctest::TScratchDir dir;
  const fs::path srt = dir.Write("film.en.srt", kEntries);
  const qctest::TRunResult refused =
      qctest::RunCli({"convert", srt.string(), "--video", Video("variable.mp4").string(), "--name-after-input"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("its frame rate is variable; give --fps"), std::string::npos) << refused.err;
  // The listing is compared whole, so a partly written file would fail the test too.
  EXPECT_EQ(qctest::NamesIn(dir.Path()), (std::set<std::string>{"film.en.srt"}));
  const qctest::TRunResult given = qctest::RunCli(
      {"convert", srt.string(), "--video", Video("variable.mp4").string(), "--name-after-input", "--fps", "25"});
  EXPECT_EQ(given.exitCode, 0) << given.err;
  EXPECT_NE(given.err.find("option --fps 25 is taken as given, though the video"), std::string::npos) << given.err;
  EXPECT_TRUE(fs::exists(dir.Path() / "film.en.idx"));
}

// The margins from the picture's edges: every picture inside lines 140 to 940 of the scope film,
// where the frame's margins put them on the bar.
TEST_F(ConvertForVideo, PlacesThePicturesInsideTheFilmsPicture) {
  qctest::TScratchDir dir;
  const fs::path srt = dir.Write("film.en.srt", kEntries);
  for (const char *place : {"picture", "frame"}) {
    SCOPED_TRACE(place);
    // Both alignments are tried so that the pictures are checked against the lower bar and the
    // upper one.
    for (const char *align : {"2", "8"}) {
      SCOPED_TRACE(align);
      const fs::path out = dir.Path() / (std::string(place) + align);
      const qctest::TRunResult run =
          qctest::RunCli({"convert", srt.string(), "--video", Video("scope.mkv").string(), "--format", "sup", "--place",
                          place, "--align", align, "--out", out.string()});
      ASSERT_EQ(run.exitCode, 0) << run.err;
      const TSupReadBack sup = ReadSup(out.string() + ".sup");
      // Without this check a stream with no pictures would leave allInside true and pass for
      // "picture".
      ASSERT_FALSE(sup.pictures.empty());
      bool allInside = true;
      for (const TShownPicture &picture : sup.pictures) {
        allInside = allInside && picture.y >= 140 && picture.y + picture.height <= 940;
      }
      // Checked both ways: with "frame" at least one picture must reach a bar, which proves that
      // the film and the margins can tell the two settings apart.
      EXPECT_EQ(allInside, std::string(place) == "picture");
    }
  }
}

TEST_F(ConvertForVideo, MuxesEveryTrackOfTheVideoAndOursLeavingTheVideoAlone) {
  if (!HaveMkvToolNix()) {
    GTEST_SKIP() << "MKVToolNix or python3 is not installed (scripts/install-deps.sh)";
  }
  qctest::TScratchDir dir;
  const fs::path srt = dir.Write("film.en.srt", kEntries);
  const fs::path french = dir.Write("film.fr.srt", kEntries);
  // Kept to compare after each mux, because other tests read the same film.
  const std::string scopeBefore = qctest::ReadBytes(Video("scope.mkv"));

  // A Blu-ray stream, forced, default and named.
  const fs::path subbed = dir.Path() / "scope.subbed.mkv";
  // --out also leaves the stream as a loose file, which is what the extracted track is compared
  // with below.
  const qctest::TRunResult sup =
      qctest::RunCli({"convert", srt.string(), "--video", Video("scope.mkv").string(), "--format", "sup", "--forced",
                      "--default-track", "--track-name", "English", "--out", (dir.Path() / "loose").string(),
                      "--mux-into", subbed.string()});
  ASSERT_EQ(sup.exitCode, 0) << sup.err;
  EXPECT_NE(sup.out.find("muxed " + subbed.string()), std::string::npos) << sup.out;
  EXPECT_EQ(qctest::ReadBytes(Video("scope.mkv")), scopeBefore);
  std::vector<TMkvTrack> tracks = MkvTracks(subbed);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].type, "video");
  EXPECT_EQ(tracks[1].codec, "HDMV PGS");
  // No option gives the language: it follows from the "en" in film.en.srt.
  EXPECT_EQ(tracks[1].language, "eng");
  EXPECT_TRUE(tracks[1].forced);
  EXPECT_TRUE(tracks[1].isDefault);
  EXPECT_EQ(tracks[1].name, "English");
  // Matroska keeps one time a block, to the millisecond: every segment's bytes come back as
  // written, and each display set's time within a millisecond.
  const fs::path extracted = dir.Path() / "extracted.sup";
  // Track 0 is the video, so the subtitles are track 1.
  ASSERT_EQ(qctest::RunProgram("mkvextract", {subbed.string(), "tracks", "1:" + extracted.string()}).exitCode, 0);
  const std::string loose = qctest::ReadBytes(dir.Path() / "loose.sup");
  const std::string back = qctest::ReadBytes(extracted);
  // The sizes must agree before the walk, since offsets found in the loose file are used to index
  // the extracted one.
  ASSERT_EQ(back.size(), loose.size());
  for (std::size_t at = 0; at + 13 <= loose.size();) {
    const std::size_t size = static_cast<std::size_t>(Be16(loose, at + 11));
    // Compares the type, the length and the payload, starting at byte 10 so that the header's
    // times are left out.
    EXPECT_EQ(back.substr(at + 10, 3 + size), loose.substr(at + 10, 3 + size)) << "segment at " << at;
    if (loose[at + 10] == 0x16) {
      // Widened before the shift, because a high half of 0x8000 or more would overflow an int.
      const long long written = (static_cast<long long>(Be16(loose, at + 2)) << 16) | Be16(loose, at + 4);
      const long long read = (static_cast<long long>(Be16(back, at + 2)) << 16) | Be16(back, at + 4);
      // 90 ticks of 90 kHz are one millisecond. The first time, 45045 ticks, is 500.5 ms; kept as
      // 500 or 501 ms it comes back as 45000 or 45090, 45 ticks away.
      EXPECT_LE(std::llabs(written - read), 90) << "display set at " << at;
    }
    at += 13 + size;
  }

  // A VobSub pair of two streams: two tracks; one stream's extracted .sub is the loose one.
  const std::string anamorphicBefore = qctest::ReadBytes(Video("anamorphic.mkv"));
  const fs::path two = dir.Path() / "two.mkv";
  const qctest::TRunResult pair =
      qctest::RunCli({"convert", "--track", "en=" + srt.string(), "--track", "fr=" + french.string(), "--video",
                      Video("anamorphic.mkv").string(), "--track-name", "English", "--track-name", "Français", "--out",
                      (dir.Path() / "pair").string(), "--mux-into", two.string()});
  ASSERT_EQ(pair.exitCode, 0) << pair.err;
  EXPECT_EQ(qctest::ReadBytes(Video("anamorphic.mkv")), anamorphicBefore);
  tracks = MkvTracks(two);
  // The video and two subtitle tracks, in the order of the --track options, with each --track-name
  // going to the track at the same position.
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[1].codec, "VobSub");
  EXPECT_EQ(tracks[1].language, "eng");
  EXPECT_EQ(tracks[1].name, "English");
  // Matroska's language codes are the bibliographic ones of ISO 639-2, so French is "fre" and not
  // "fra".
  EXPECT_EQ(tracks[2].language, "fre");
  EXPECT_EQ(tracks[2].name, "Français");
  // In Matroska a default flag that is not written means yes, so the muxed file has to say no
  // outright when --default-track is not given.
  EXPECT_FALSE(tracks[1].forced || tracks[1].isDefault || tracks[2].isDefault);

  const fs::path one = dir.Path() / "one.mkv";
  ASSERT_EQ(qctest::RunCli({"convert", srt.string(), "--video", Video("anamorphic.mkv").string(), "--out",
                            (dir.Path() / "single").string(), "--mux-into", one.string()})
                .exitCode,
            0);
  // Asked for the .idx, mkvextract writes the .sub of the same base name beside it.
  ASSERT_EQ(
      qctest::RunProgram("mkvextract", {one.string(), "tracks", "1:" + (dir.Path() / "back.idx").string()}).exitCode,
      0);
  EXPECT_EQ(qctest::ReadBytes(dir.Path() / "back.sub"), qctest::ReadBytes(dir.Path() / "single.sub"));
  // The index is mkvextract's own text; its frame, palette and times are ours.
  const auto lines = [](const std::string &idx) {
    std::vector<std::string> kept;
    for (std::size_t start = 0; start < idx.size();) {
      // A last line without a newline ends at the text's size; start then moves past it and the
      // loop ends.
      const std::size_t end = std::min(idx.find('\n', start), idx.size());
      std::string line = idx.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      for (const char *key : {"size:", "palette:", "id:", "timestamp:"}) {
        // Searching backwards from position 0 can match only at the line's start, so a key inside
        // a comment line is not taken.
        if (line.rfind(key, 0) == 0) {
          kept.push_back(line);
        }
      }
      start = end + 1;
    }
    return kept;
  };
  EXPECT_EQ(lines(qctest::ReadBytes(dir.Path() / "back.idx")), lines(qctest::ReadBytes(dir.Path() / "single.idx")));

  // The video itself is never the result.
  const qctest::TRunResult over =
      qctest::RunCli({"convert", srt.string(), "--video", Video("scope.mkv").string(), "--out",
                      (dir.Path() / "over").string(), "--mux-into", Video("scope.mkv").string()});
  EXPECT_EQ(over.exitCode, 1);
  EXPECT_NE(over.err.find("it is the video itself"), std::string::npos) << over.err;
  EXPECT_EQ(qctest::ReadBytes(Video("scope.mkv")), scopeBefore);
}

// A PATH without the tools: each refusal names the program and its package, and leaves nothing.
TEST_F(ConvertForVideo, AMissingToolIsToldByItsPackage) {
  qctest::TScratchDir dir;
  const fs::path srt = dir.Write("film.en.srt", kEntries);
  const fs::path bin = dir.Path() / "bin";
  fs::create_directories(bin);
  // env changes PATH for the converter alone. The converter is named by its own path because the
  // bin folder does not hold it.
  const auto run = [&](const std::vector<std::string> &args) {
    std::vector<std::string> words = {"PATH=" + bin.string(), qctest::CliPath()};
    words.insert(words.end(), args.begin(), args.end());
    return qctest::RunProgram("env", words);
  };
  const fs::path out = dir.Path() / "out";
  // Results get a folder of their own, so that its listing is free of the subtitle file and the
  // bin folder.
  fs::create_directories(out);
  const qctest::TRunResult noProbe =
      run({"convert", srt.string(), "--video", Video("scope.mkv").string(), "--out", (out / "film").string()});
  EXPECT_EQ(noProbe.exitCode, 1);
  EXPECT_NE(noProbe.err.find("ffprobe is not installed (it comes with the package ffmpeg)"), std::string::npos)
      << noProbe.err;
  const std::string ffprobe = qctest::RunProgram("sh", {"-c", "command -v ffprobe"}).out;
  // The shell's answer ends in a newline, which is cut off. With only ffprobe linked, the next run
  // can read the video and then fails for want of mkvmerge.
  fs::create_symlink(ffprobe.substr(0, ffprobe.find('\n')), bin / "ffprobe");
  const qctest::TRunResult noMerge = run({"convert", srt.string(), "--video", Video("scope.mkv").string(), "--out",
                                          (out / "film").string(), "--mux-into", (out / "film.mkv").string()});
  EXPECT_EQ(noMerge.exitCode, 1);
  EXPECT_NE(noMerge.err.find("mkvmerge is not installed (it comes with the package mkvtoolnix)"), std::string::npos)
      << noMerge.err;
  // The loose pair is there; no Matroska file, finished or not.
  EXPECT_EQ(qctest::NamesIn(out), (std::set<std::string>{"film.idx", "film.sub"}));
}

// A folder of films: each subtitle file with the film of its base name, muxed into a folder; a
// file without a film named in the summary.
TEST_F(ConvertForVideo, PairsEachFileWithTheFilmOfItsName) {
  if (!HaveMkvToolNix()) {
    GTEST_SKIP() << "MKVToolNix or python3 is not installed (scripts/install-deps.sh)";
  }
  qctest::TScratchDir dir;
  // The language suffix is not part of the base name: Wide.en.srt goes with Wide.mkv, while Lonely
  // has no film at all.
  dir.Write("subs/Wide.en.srt", kEntries);
  dir.Write("subs/Lonely.fr.srt", kEntries);
  fs::create_directories(dir.Path() / "films");
  fs::create_directories(dir.Path() / "muxed");
  fs::copy_file(Video("anamorphic.mkv"), dir.Path() / "films" / "Wide.mkv");
  const qctest::TRunResult run = qctest::RunCli({"convert", "--out-dir", (dir.Path() / "out").string(), "--video-dir",
                                                 (dir.Path() / "films").string(), "--mux-into",
                                                 (dir.Path() / "muxed").string(), (dir.Path() / "subs").string()});
  // One file without a film makes the exit code 1, yet the other file is still converted and
  // muxed.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(qctest::NamesIn(dir.Path() / "out"), (std::set<std::string>{"Wide.en.idx", "Wide.en.sub"}));
  // The muxed file takes the film's name, not the subtitle file's, which is why it needs a folder
  // other than the films' own.
  EXPECT_EQ(qctest::NamesIn(dir.Path() / "muxed"), (std::set<std::string>{"Wide.mkv"}));
  EXPECT_NE(run.err.find("without a video: " + (dir.Path() / "subs" / "Lonely.fr.srt").string()), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("video 29.970 fps (30000/1001), 720x480, 16:9"), std::string::npos) << run.err;
  const std::vector<TMkvTrack> tracks = MkvTracks(dir.Path() / "muxed" / "Wide.mkv");
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[1].language, "eng");
}

} // namespace
