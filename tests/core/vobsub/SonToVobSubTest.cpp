// Tests of the whole converter on generated scripts: planning, both files, failures that leave nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "SpuTestDecoder.h"
#include "VobSubTestFiles.h"
#include "core/common/Errors.h"
#include "core/vobsub/ProgramStream.h"
#include "core/vobsub/SonToVobSub.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TSonEntry Entry(int line, TDisplayArea area, std::int64_t startMs, std::int64_t endMs) {
  TSonEntry entry;
  entry.lineNumber = line;
  entry.number = std::to_string(line);
  entry.area = area;
  entry.startMs = startMs;
  entry.endMs = endMs;
  return entry;
}

// The plans point at entries of the script they were made from, so that script must outlive this
// result and its entries must not move.
struct TPlanRun {
  std::vector<TSubpicturePlan> plans;
  std::vector<std::string> warnings;
};

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the converter opens it.
void Overwrite(const fs::path &file, const std::string &bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A set makes the comparison independent of the order in which the folder is listed. Subfolders
// appear by name and are not entered.
std::set<std::string> Names(const fs::path &folder) {
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Do not pass a temporary script: the plans in the result keep pointers into it.
TPlanRun Plan(const TSonScript &script, int frameHeight) {
  TPlanRun run;
  run.plans = PlanSubpictures(script, frameHeight, "s.son",
                              [&](const std::string &warning) { run.warnings.push_back(warning); });
  return run;
}

TEST(SubpicturePlan, ClipsAreasToTheFrameAndLeavesOutThoseWhollyOutside) {
  TSonScript script;
  // Areas include their right and bottom edges. Entry 1 covers rows -6 to 40, so 6 rows are cut
  // and 41 remain; entry 2 keeps columns 650 to 719, which are 70, and rows 470 to 479, which are
  // 10.
  script.entries = {Entry(1, {10, -6, 709, 40}, 0, 1000),       // NTSC negative top
                    Entry(2, {650, 470, 749, 489}, 1000, 2000), // past the right and bottom edges
                    Entry(3, {0, 480, 99, 499}, 2000, 3000),    // below the frame
                    Entry(4, {0, 0, 719, 479}, 3000, 4000)};    // exactly the frame
  const TPlanRun run = Plan(script, 480);
  ASSERT_EQ(run.plans.size(), 3u);
  EXPECT_EQ(run.plans[0].placed, (TDisplayArea{10, 0, 709, 40}));
  // The crop is measured inside the picture, not the frame: the first visible row is the picture's
  // row 6.
  EXPECT_EQ(run.plans[0].crop.y, 6);
  EXPECT_EQ(run.plans[0].crop.height, 41);
  EXPECT_EQ(run.plans[1].placed, (TDisplayArea{650, 470, 719, 479}));
  EXPECT_EQ(run.plans[1].crop.x, 0);
  EXPECT_EQ(run.plans[1].crop.width, 70);
  EXPECT_EQ(run.plans[1].crop.height, 10);
  // Entry 3 has no plan, so the index of a plan is not the index of its entry; use the pointer
  // instead.
  EXPECT_EQ(run.plans[2].entry, &script.entries[3]);
  EXPECT_EQ(
      run.warnings,
      (std::vector<std::string>{
          "s.son, line 1, entry 1: the display area reaches outside the 720x480 frame; only the part inside is shown",
          "s.son, line 2, entry 2: the display area reaches outside the 720x480 frame; only the part inside is shown",
          "s.son, line 3, entry 3: the display area lies wholly outside the 720x480 frame; the entry is left out"}));
}

// Entries 1 and 3 both start at 5000 ms and keep their script order. Entry 4 also starts before
// the one above it, but the warning is given once, for the first such entry.
TEST(SubpicturePlan, OrdersByStartTimeStablyWithOneWarning) {
  TSonScript script;
  script.entries = {Entry(1, {0, 0, 1, 1}, 5000, 6000), Entry(2, {0, 0, 1, 1}, 1000, 2000),
                    Entry(3, {0, 0, 1, 1}, 5000, 5500), Entry(4, {0, 0, 1, 1}, 3000, 4000)};
  const TPlanRun run = Plan(script, 576);
  std::vector<int> lines;
  for (const auto &plan : run.plans) {
    lines.push_back(plan.entry->lineNumber);
  }
  EXPECT_EQ(lines, (std::vector<int>{2, 4, 1, 3}));
  EXPECT_EQ(run.warnings, (std::vector<std::string>{"s.son, line 2, entry 2: starts before the entry above it; the "
                                                    "entries are written in start-time order"}));
}

TEST(SubpicturePlan, ChainsEntriesLongerThanOneSubpictureCanShow) {
  TSonScript script;
  // Two full lengths and 500 ms need three pieces, the last lasting just those 500 ms.
  script.entries = {Entry(7, {0, 0, 1, 1}, 1000, 1000 + 2 * kMaxSubpictureMs + 500)};
  const TPlanRun run = Plan(script, 576);
  ASSERT_EQ(run.plans.size(), 3u);
  EXPECT_EQ(run.plans[0].startMs, 1000);
  EXPECT_EQ(run.plans[1].startMs, 1000 + kMaxSubpictureMs);
  EXPECT_EQ(run.plans[2].startMs, 1000 + 2 * kMaxSubpictureMs);
  EXPECT_EQ(run.plans[2].endMs, 1000 + 2 * kMaxSubpictureMs + 500);
  EXPECT_EQ(run.warnings, (std::vector<std::string>{"s.son, line 7, entry 7: lasts longer than 745 seconds, the "
                                                    "longest one sub-picture can show; it is written as 3 "
                                                    "sub-pictures in a row"}));
}

// Presentation times are 33 bits of 90 kHz ticks: 95443717 ms, a little over 26.5 hours. Every
// piece of a long entry must end inside that, and no script may need an absurd number of pieces.
TEST(SubpicturePlan, RefusesTimesPastThePresentationClockNamingTheEntry) {
  // Rounded down, so this many milliseconds times 90 still fits in 33 bits.
  constexpr std::int64_t kClockEnd = ((std::int64_t{1} << 33) - 1) / 90;
  // A span of time and either the exact refusal or null when it must be planned.
  struct Case {
    std::int64_t startMs;
    std::int64_t endMs;
    const char *refusal; // nullptr: planned
  };
  // The clock's end itself is allowed, and one millisecond more is refused. Both times in that
  // message read 26:30:43 because it shows whole seconds.
  const Case cases[] = {
      {kClockEnd - 1000, kClockEnd, nullptr},
      {0, kClockEnd, nullptr}, // 129 pieces, the last ending at the clock's end
      {kClockEnd - 1000, kClockEnd + 1,
       "s.son, line 7, entry 7: ends at 26:30:43, past the end of the 33-bit "
       "presentation clock (26:30:43) a VobSub stream can hold"},
      {0, 99 * 3600000LL + 59 * 60000 + 59000,
       "s.son, line 7, entry 7: ends at 99:59:59, past the end of the 33-bit "
       "presentation clock (26:30:43) a VobSub stream can hold"},
  };
  for (const Case &c : cases) {
    TSonScript script;
    script.entries = {Entry(7, {0, 0, 1, 1}, c.startMs, c.endMs)};
    try {
      const TPlanRun run = Plan(script, 576);
      EXPECT_EQ(c.refusal, nullptr) << c.endMs;
      // The last piece must end with the entry; the check below it bounds the length of the
      // pieces.
      EXPECT_EQ(run.plans.back().endMs, c.endMs);
      for (const TSubpicturePlan &plan : run.plans) {
        EXPECT_LE(plan.endMs - plan.startMs, kMaxSubpictureMs);
      }
    } catch (const TFormatError &error) {
      // Must come before the comparison, because building a std::string from a null pointer is
      // undefined.
      ASSERT_NE(c.refusal, nullptr) << c.endMs;
      EXPECT_EQ(error.what(), std::string(c.refusal));
    }
  }

  // Many entries of a whole day each would need millions of sub-pictures.
  TSonScript script;
  // A day is 86400 s, which takes 116 pieces of 745 s. After 1724 entries the total is 199984;
  // entry 1725 would raise it to 200100, past the limit, so the refusal names that one.
  for (int line = 1; line <= 2000; ++line) {
    script.entries.push_back(Entry(line, {0, 0, 1, 1}, 0, 24 * 3600000LL));
  }
  try {
    Plan(script, 576);
    ADD_FAILURE() << "planned millions of sub-pictures";
  } catch (const TFormatError &error) {
    EXPECT_EQ(error.what(), "s.son, line 1725, entry 1725: the script would need more than " +
                                std::to_string(kMaxSubpictures) + " sub-pictures");
  }
}

// A job folder with palette and pictures, and the converter's outputs beside it.
class SonToVobSubFiles : public ::testing::Test {
protected:
  // Declared first because m_job and m_idx are built from its path, and members are initialised in
  // the order of declaration.
  qctest::TScratchDir m_dir;
  fs::path m_job = m_dir.Path() / "TempQuillcraft";
  std::string m_idx = (m_dir.Path() / "Converted.idx").string();
  std::vector<std::string> m_warnings;

  // Written in upper case, while Convert asks for "Converted.spf": input names are found whatever
  // their case, and messages show the name found on disk.
  void SetUp() override { m_dir.Write("TempQuillcraft/CONVERTED.SPF", qctest::MakeSpfBytes(0xFFFFFF, 0x808080, 0)); }

  // The default is 8 bits; pass 4 to have the same pixels stored two to a byte.
  void WritePicture(const std::string &name, const TIndexedPicture &picture, int bits = 8) {
    m_dir.Write("TempQuillcraft/" + name, qctest::EncodeBmp(picture, bits));
  }

  // Replaces the job's script and converts it with the fixture's palette and pictures. Warnings
  // are added to m_warnings, so a test that converts twice has to clear it in between.
  TSonToVobSubResult Convert(const std::string &script, int height = 576, double fps = 25) {
    m_dir.Write("TempQuillcraft/CONVERTED.SON", script);
    return ConvertSonToVobSub((m_job / "Converted.son").string(), (m_job / "Converted.spf").string(),
                              m_job.string() + "/", m_idx, "el", height, fps,
                              [&](const std::string &warning) { m_warnings.push_back(warning); });
  }
};

// Without entries the stream file is still made, with no bytes. The index has CRLF line ends,
// takes its frame size from the height passed in, and starts the palette with the three colours
// given in SetUp.
TEST_F(SonToVobSubFiles, EmptyScriptGivesTheHeaderAndAnEmptyStream) {
  const TSonToVobSubResult result = Convert(qctest::MakeSonScript(false, {}), 480, 29.97);
  EXPECT_EQ(result.subtitleCount, 0);
  EXPECT_EQ(result.subPath, (m_dir.Path() / "Converted.sub").string());
  EXPECT_EQ(qctest::ReadBytes(result.subPath), "");
  EXPECT_EQ(qctest::ReadBytes(m_idx), "# VobSub index file, v7 (do not modify this line!)\r\n"
                                      "size: 720x480\r\n"
                                      "org: 0, 0\r\n"
                                      "scale: 100%, 100%\r\n"
                                      "alpha: 100%\r\n"
                                      "smooth: OFF\r\n"
                                      "fadein/out: 0, 0\r\n"
                                      "align: OFF at LEFT TOP\r\n"
                                      "time offset: 0\r\n"
                                      "forced subs: OFF\r\n"
                                      "palette: ffffff, 808080, 000000, 0000ff, 000000, 000000, 000000, 000000, "
                                      "000000, 000000, 000000, 000000, 000000, 000000, 000000, 000000\r\n"
                                      "custom colors: OFF, tridx: 0000, colors: 000000, 000000, 000000, 000000\r\n"
                                      "langidx: 0\r\n"
                                      "\r\n"
                                      "id: el, index: 0\r\n");
  EXPECT_TRUE(m_warnings.empty());
}

TEST_F(SonToVobSubFiles, WritesEveryEntryWhereItsIndexLineSays) {
  // Noise needs several packs, which pushes the second sub-picture away from the start and gives
  // its index line a real offset to check.
  const TIndexedPicture big = qctest::MakeNoisePicture(720, 40, 3); // several packs
  const TIndexedPicture small = qctest::MakeSubtitlePicture(33, 7, 4);
  WritePicture("Converted_1.bmp", big);
  // Stored under an upper-case name with 4 bits per pixel, while the script says Converted_2.bmp.
  WritePicture("CONVERTED_2.BMP", small, 4);
  const std::string script =
      qctest::MakeSonScript(true, {{{0, 500, 719, 539}, "00:00:01:00", "00:00:03:00", "Converted_1.bmp"},
                                   {{11, 20, 43, 26}, "01:00:00:12", "01:00:01:00", "Converted_2.bmp"}});
  const TSonToVobSubResult result = Convert(script);
  EXPECT_EQ(result.subtitleCount, 2);
  const std::string idx = qctest::ReadBytes(m_idx);
  std::string error;
  const auto spus = qctest::DemuxSub(qctest::ReadBytes(result.subPath), error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(spus.size(), 2u);
  // The exact offset depends on how the noise encodes, so it is bounded here and then compared
  // with the index.
  EXPECT_GT(spus[1].filePos, 2 * 2048u);
  char lines[200];
  // File positions are nine hex digits. The second timestamp ends in 480 because 12 frames at 25
  // fps are 480 ms.
  std::snprintf(lines, sizeof lines,
                "id: el, index: 0\r\ntimestamp: 00:00:01:000, filepos: 000000000\r\n"
                "timestamp: 01:00:00:480, filepos: %09zx\r\n",
                spus[1].filePos);
  EXPECT_NE(idx.find(lines), std::string::npos) << idx;
  EXPECT_EQ(spus[0].pts, 90000);
  // A PTS is the start in milliseconds times 90.
  EXPECT_EQ(spus[1].pts, 3600480LL * 90);

  const TIndexedPicture *pictures[] = {&big, &small};
  const TDisplayArea areas[] = {{0, 500, 719, 539}, {11, 20, 43, 26}};
  // A stop date counts units of 1024 ticks of 90 kHz: 2000 * 90 / 1024 = 175.8 and 520 * 90 / 1024
  // = 45.7.
  const int stopDates[] = {175, 45}; // 2000 ms, 520 ms, rounded down
  for (int i = 0; i < 2; ++i) {
    const qctest::TDecodedSpu spu = qctest::DecodeSpu(spus[i].spu);
    ASSERT_EQ(spu.error, "");
    EXPECT_EQ(spu.x1, areas[i].left);
    EXPECT_EQ(spu.x2, areas[i].right);
    EXPECT_EQ(spu.y1, areas[i].top);
    EXPECT_EQ(spu.y2, areas[i].bottom);
    EXPECT_EQ(spu.stopDate, stopDates[i]);
    // Values 0-3 are outline, antialias, text, background: palette entries 2, 1, 0, 3.
    EXPECT_EQ(spu.paletteEntry, (std::array<int, 4>{2, 1, 0, 3}));
    EXPECT_EQ(spu.contrast, (std::array<int, 4>{15, 15, 15, 0}));
    for (std::size_t p = 0; p < spu.values.size(); ++p) {
      // Picture indexes are not SPU values, so the original pixel goes through the table first.
      // ASSERT stops at the first wrong pixel instead of reporting thousands.
      ASSERT_EQ(spu.values[p], kSpuValueOfPictureIndex[pictures[i]->pixels[p]]) << "entry " << i << " pixel " << p;
    }
  }
}

// A track's place in the list gives its index number and its sub-stream, 0x20 plus that place. The
// language "FR" appears as "fr" in the index.
TEST_F(SonToVobSubFiles, SeveralTracksShareOneStreamInTimeOrderEachWithItsSubstream) {
  const TIndexedPicture picture = qctest::MakeSubtitlePicture(40, 10, 5);
  WritePicture("Converted_1.bmp", picture);
  WritePicture("Converted_2.bmp", picture);
  WritePicture("Track2_1.bmp", picture);
  m_dir.Write("TempQuillcraft/CONVERTED.SON",
              qctest::MakeSonScript(true, {{{100, 500, 139, 509}, "00:00:01:00", "00:00:02:00", "Converted_1.bmp"},
                                           {{100, 500, 139, 509}, "00:00:03:00", "00:00:04:00", "Converted_2.bmp"}}));
  m_dir.Write("TempQuillcraft/TRACK2.SON",
              qctest::MakeSonScript(true, {{{200, 400, 239, 409}, "00:00:01:00", "00:00:05:00", "Track2_1.bmp"}}));
  // Both tracks share one palette, one picture folder and one pair of output files.
  const TSonToVobSubResult result =
      ConvertSonTracksToVobSub({{(m_job / "CONVERTED.SON").string(), "en"}, {(m_job / "TRACK2.SON").string(), "FR"}},
                               (m_job / "CONVERTED.SPF").string(), m_job.string() + "/", m_idx, 576, 25);
  // The count covers both tracks: two entries and one.
  EXPECT_EQ(result.subtitleCount, 3);
  const std::string idx = qctest::ReadBytes(m_idx);
  // Equal start times: the first track first.
  EXPECT_NE(idx.find("langidx: 0\r\n\r\n"
                     "id: en, index: 0\r\n"
                     "timestamp: 00:00:01:000, filepos: 000000000\r\n"
                     "timestamp: 00:00:03:000, filepos: 000001000\r\n"
                     "\r\n"
                     "id: fr, index: 1\r\n"
                     "timestamp: 00:00:01:000, filepos: 000000800\r\n"),
            std::string::npos)
      << idx;
  const std::string sub = qctest::ReadBytes(result.subPath);
  // The small pictures fit in one pack each, so the file positions in the index are multiples of
  // 0x800: track 0 at 0 and 0x1000, track 1 between them at 0x800.
  ASSERT_EQ(sub.size(), 3 * kPackSize);
  // The sub-stream id follows the PES header data, whose length is byte 22 of the pack.
  const auto substream = [&](std::size_t pack) {
    const std::size_t at = pack * kPackSize;
    // char may be signed, so the length byte is made unsigned before it serves as an offset. The
    // outer cast does the same for the result, which is compared with positive numbers.
    return static_cast<int>(static_cast<std::uint8_t>(sub[at + 23 + static_cast<std::uint8_t>(sub[at + 22])]));
  };
  EXPECT_EQ(substream(0), 0x20);
  EXPECT_EQ(substream(1), 0x21);
  EXPECT_EQ(substream(2), 0x20);

  // An empty list of tracks is refused; it does not give an empty pair of files.
  EXPECT_THROW(ConvertSonTracksToVobSub({}, (m_job / "CONVERTED.SPF").string(), m_job.string() + "/", m_idx, 576, 25),
               TQuillcraftError);
}

TEST_F(SonToVobSubFiles, ALongEntryCutByAnotherTracksEntriesIsDrawnOnceAndReportedOnceWhole) {
  // Track 0: one entry of 30 minutes (sub-pictures at 0, 745 and 1490 s); track 1: entries at
  // 100 s and 800 s, which come between those pieces in the stream.
  const TIndexedPicture longPicture = qctest::MakeSubtitlePicture(60, 20, 3);
  const TIndexedPicture shortPicture = qctest::MakeSubtitlePicture(40, 10, 5);
  WritePicture("Converted_1.bmp", longPicture);
  WritePicture("Track2_1.bmp", shortPicture);
  WritePicture("Track2_2.bmp", shortPicture);
  m_dir.Write("TempQuillcraft/CONVERTED.SON",
              qctest::MakeSonScript(true, {{{100, 500, 159, 519}, "00:00:00:00", "00:30:00:00", "Converted_1.bmp"}}));
  m_dir.Write("TempQuillcraft/TRACK2.SON",
              qctest::MakeSonScript(true, {{{200, 400, 239, 409}, "00:01:40:00", "00:01:42:00", "Track2_1.bmp"},
                                           {{200, 400, 239, 409}, "00:13:20:00", "00:13:22:00", "Track2_2.bmp"}}));
  const std::string script0 = (m_job / "CONVERTED.SON").string();
  const std::string script1 = (m_job / "TRACK2.SON").string();
  // The first run reads the pictures from the folder, and its files are the reference for the
  // second run.
  ConvertSonTracksToVobSub({{script0, "en"}, {script1, "fr"}}, (m_job / "CONVERTED.SPF").string(), m_job.string() + "/",
                           m_idx, 576, 25);
  const std::string fromFilesIdx = qctest::ReadBytes(m_idx);
  const std::string fromFilesSub = qctest::ReadBytes(m_dir.Path() / "Converted.sub");
  // Removed so that the index compared later can only come from the second run.
  fs::remove(m_idx);

  // A picture source may be called from several threads at once, so the shared list needs a lock.
  std::mutex mutex;
  std::vector<std::pair<std::size_t, std::size_t>> fetched;
  // Makes one source per track. The inner lambda copies track, which no longer exists once the
  // outer call has returned; the rest is used by reference and outlives the conversion.
  const auto source = [&](std::size_t track) {
    return [&, track](const TSonEntry &entry, std::size_t entryIndex) {
      std::lock_guard lock(mutex);
      fetched.emplace_back(track, entryIndex);
      return TSourcedPicture{track == 0 ? longPicture : shortPicture, entry.pictureName};
    };
  };
  std::vector<std::pair<std::size_t, std::size_t>> written;
  // Each track brings its own source, so the picture folder can stay empty.
  const TSonToVobSubResult result = ConvertSonTracksToVobSub(
      {{script0, "en", source(0)}, {script1, "fr", source(1)}}, (m_job / "CONVERTED.SPF").string(), {}, m_idx, 576, 25,
      {}, [&](std::size_t track, std::size_t entryIndex) { written.emplace_back(track, entryIndex); });
  // Sub-pictures are counted, not entries: three pieces of the long entry and two short ones.
  EXPECT_EQ(result.subtitleCount, 5);
  EXPECT_EQ(qctest::ReadBytes(m_idx), fromFilesIdx);
  EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "Converted.sub"), fromFilesSub);
  // Fetches may come in any order, so they are sorted before comparing. The written list is left
  // as it came, because its order is part of the promise.
  std::sort(fetched.begin(), fetched.end());
  using TPairs = std::vector<std::pair<std::size_t, std::size_t>>;
  EXPECT_EQ(fetched, (TPairs{{0, 0}, {1, 0}, {1, 1}})) << "each picture fetched once";
  // The stream order is 0, 100, 745, 800 and 1490 s. The long entry is complete only with the
  // piece at 1490 s, after both short ones.
  EXPECT_EQ(written, (TPairs{{1, 0}, {1, 1}, {0, 0}})) << "the long entry is reported after its last piece";
  // One pack per piece: the positions run on in steps of 0x800 across the two tracks, so neither
  // track's list is continuous by itself.
  EXPECT_NE(fromFilesIdx.find("id: en, index: 0\r\n"
                              "timestamp: 00:00:00:000, filepos: 000000000\r\n"
                              "timestamp: 00:12:25:000, filepos: 000001000\r\n"
                              "timestamp: 00:24:50:000, filepos: 000002000\r\n"
                              "\r\n"
                              "id: fr, index: 1\r\n"
                              "timestamp: 00:01:40:000, filepos: 000000800\r\n"
                              "timestamp: 00:13:20:000, filepos: 000001800\r\n"),
            std::string::npos)
      << fromFilesIdx;
}

// The earlier pair must survive byte for byte, which shows that the outputs are not touched before
// the whole conversion has succeeded.
TEST_F(SonToVobSubFiles, FailuresNameFileAndEntryAndLeaveEarlierOutputsAlone) {
  m_dir.Write("Converted.idx", "old index");
  m_dir.Write("Converted.sub", "old stream");
  WritePicture("Converted_1.bmp", qctest::MakeSubtitlePicture(10, 4, 1));
  // One row taller than the 10x4 display area; the picture is refused, not cut or scaled to fit.
  WritePicture("Converted_2.bmp", qctest::MakeSubtitlePicture(10, 5, 1));
  // The signature is right but the rest is too short to be a header.
  m_dir.Write("TempQuillcraft/Converted_3.bmp", "BM not really");
  const std::string job = (m_job / "CONVERTED.SON").string();
  struct TCase {
    std::string picture;
    std::string message;
  };
  const TCase cases[] = {
      {"Converted_9.bmp", job + ", line 12, entry 0001: Cannot open picture " + (m_job / "Converted_9.bmp").string() +
                              ": No such file or directory"},
      {"Converted_2.bmp", job + ", line 12, entry 0001: picture " + (m_job / "Converted_2.bmp").string() +
                              " is 10x5 pixels but its display area is 10x4"},
      {"Converted_3.bmp",
       job + ", line 12, entry 0001: " + (m_job / "Converted_3.bmp").string() + ": not a BMP picture"},
  };
  for (const TCase &c : cases) {
    const std::string script =
        qctest::MakeSonScript(true, {{{0, 0, 9, 3}, "00:00:01:00", "00:00:02:00", "Converted_1.bmp"},
                                     {{0, 0, 9, 3}, "00:00:03:00", "00:00:04:00", "Converted_1.bmp"}});
    std::string failing = script;
    // 15 is the length of "Converted_1.bmp". find returns the first match, so entry 0001 gets the
    // bad picture and entry 0002 stays good.
    failing.replace(failing.find("Converted_1.bmp"), 15, c.picture);
    try {
      Convert(failing);
      ADD_FAILURE() << "accepted " << c.picture;
    } catch (const TQuillcraftError &error) {
      EXPECT_EQ(error.what(), c.message);
    }
    EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "Converted.idx"), "old index");
    EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "Converted.sub"), "old stream");
    // The exact folder contents also show that no scratch file was left behind.
    EXPECT_EQ(Names(m_dir.Path()), (std::set<std::string>{"Converted.idx", "Converted.sub", "TempQuillcraft"}));
  }
}

TEST_F(SonToVobSubFiles, MissingScriptAndBadPaletteAreNamed) {
  try {
    ConvertSonToVobSub((m_job / "Missing.son").string(), (m_job / "Converted.spf").string(), m_job.string(), m_idx,
                       "en", 576, 25);
    ADD_FAILURE();
  } catch (const TFileError &error) {
    EXPECT_EQ(error.what(),
              "Cannot open son script " + (m_job / "Missing.son").string() + ": No such file or directory");
  }
  // One byte short of the 64 a palette needs; the message gives both numbers.
  m_dir.Write("TempQuillcraft/CONVERTED.SPF", std::string(63, '\0'));
  try {
    Convert(qctest::MakeSonScript(true, {}));
    ADD_FAILURE();
  } catch (const TFormatError &error) {
    EXPECT_EQ(error.what(), (m_job / "CONVERTED.SPF").string() + ": a palette file holds 64 bytes, this one 63");
  }
  // Neither failure above may have created an index.
  EXPECT_FALSE(fs::exists(m_idx));
}

TEST_F(SonToVobSubFiles, RefusesBadArguments) {
  // The script and palette are good here, so the frame height alone, or the zero frame rate in the
  // next call, is to blame.
  EXPECT_THROW(Convert(qctest::MakeSonScript(true, {}), 720), TQuillcraftError);
  EXPECT_THROW(Convert(qctest::MakeSonScript(true, {}), 576, 0), TQuillcraftError);
  EXPECT_THROW(ConvertSonToVobSub("a.son", "a.spf", ".", m_idx, "eng", 576, 25), TQuillcraftError);
  EXPECT_THROW(ConvertSonToVobSub("a.son", "a.spf", ".", (m_dir.Path() / "x.sub").string(), "en", 576, 25), TFileError);
}

// A mismatch is a warning and not a refusal: the caller's height wins over the script's TV_Type.
TEST_F(SonToVobSubFiles, TvTypeDifferentFromTheFrameHeightIsWarned) {
  Convert(qctest::MakeSonScript(true, {}), 480, 29.97);
  EXPECT_EQ(m_warnings, (std::vector<std::string>{(m_job / "CONVERTED.SON").string() +
                                                  ": TV_Type PAL does not match the frame height 480; the frame "
                                                  "height is used"}));
}

// Inputs that are not regular files are refused before they are opened, so nothing waits on a
// FIFO or reads a device to its (absent) end; the earlier pair stays as it was.
TEST_F(SonToVobSubFiles, ReadsOnlyRegularFilesOfTheirSize) {
  WritePicture("Converted_1.bmp", qctest::MakeSubtitlePicture(10, 4, 1));
  const std::string script =
      qctest::MakeSonScript(true, {{{0, 0, 9, 3}, "00:00:01:00", "00:00:02:00", "Converted_1.bmp"}});
  // One way to spoil an input. arrange runs after a good set of files has been written and changes
  // just what the case is about.
  struct Case {
    const char *what;
    std::function<void(const fs::path &job)> arrange;
    // A name inside the job folder, unless it starts with '/', in which case it is used as it
    // stands.
    std::string spf = "Converted.spf";
    std::string expected; // part of the message
  };
  const Case cases[] = {
      {"palette is a FIFO",
       [](const fs::path &job) {
         // The old file has to go first, since mkfifo fails on a name that exists. Opening a FIFO
         // to read blocks until somebody writes, so a converter that opened it would hang the
         // test.
         fs::remove(job / "CONVERTED.SPF");
         mkfifo((job / "CONVERTED.SPF").c_str(), 0600);
       },
       "Converted.spf", "CONVERTED.SPF: it is a FIFO, not a regular file"},
      {"palette is /dev/zero", [](const fs::path &) {}, "/dev/zero",
       "Cannot read palette file /dev/zero: it is a device, not a regular file"},
      {"palette too long", [](const fs::path &job) { Overwrite(job / "CONVERTED.SPF", std::string(1 << 20, 'x')); },
       "Converted.spf", "more than the 64 a palette file can hold"},
      {"script is a FIFO",
       [](const fs::path &job) {
         fs::remove(job / "CONVERTED.SON");
         mkfifo((job / "CONVERTED.SON").c_str(), 0600);
       },
       "Converted.spf", "CONVERTED.SON: it is a FIFO, not a regular file"},
      {"picture is a FIFO",
       [](const fs::path &job) {
         fs::remove(job / "Converted_1.bmp");
         mkfifo((job / "Converted_1.bmp").c_str(), 0600);
       },
       "Converted.spf", "Converted_1.bmp: it is a FIFO, not a regular file"},
      {"picture longer than its pixels",
       [](const fs::path &job) {
         // A valid picture followed by a megabyte of zeros: its header still says 10x4, so the
         // size on disk is what gives it away.
         const std::string picture = qctest::ReadBytes(job / "Converted_1.bmp");
         Overwrite(job / "Converted_1.bmp", picture + std::string(1 << 20, '\0'));
       },
       "Converted.spf", "far more than its 10x4 pixels need"},
  };
  for (const Case &c : cases) {
    // Every case starts from the same good inputs and the same earlier outputs, whatever the one
    // before did to them.
    m_dir.Write("TempQuillcraft/CONVERTED.SPF", qctest::MakeSpfBytes(0xFFFFFF, 0x808080, 0));
    m_dir.Write("TempQuillcraft/CONVERTED.SON", script);
    WritePicture("Converted_1.bmp", qctest::MakeSubtitlePicture(10, 4, 1));
    m_dir.Write("Converted.idx", "old index");
    m_dir.Write("Converted.sub", "old stream");
    c.arrange(m_job);
    const std::string spf = c.spf.front() == '/' ? c.spf : (m_job / c.spf).string();
    try {
      ConvertSonToVobSub((m_job / "Converted.son").string(), spf, m_job.string() + "/", m_idx, "el", 576, 25);
      ADD_FAILURE() << c.what;
    } catch (const TQuillcraftError &error) {
      // Part of the message is enough, as the start of it differs with the kind of input.
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << c.what << ": " << error.what();
    }
    EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "Converted.idx"), "old index") << c.what;
    EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "Converted.sub"), "old stream") << c.what;
    EXPECT_EQ(Names(m_dir.Path()), (std::set<std::string>{"Converted.idx", "Converted.sub", "TempQuillcraft"}))
        << c.what;
    // A FIFO left here would block the next case, whose write to that name would wait for a
    // reader.
    for (const char *name : {"CONVERTED.SPF", "CONVERTED.SON", "Converted_1.bmp"}) {
      fs::remove(m_job / name);
    }
  }
}

// Output paths that are folders or inputs are refused before any output is written.
TEST_F(SonToVobSubFiles, NeverWritesOverAnInputOrIntoAFolder) {
  WritePicture("Converted_1.bmp", qctest::MakeSubtitlePicture(10, 4, 1));
  m_dir.Write("TempQuillcraft/CONVERTED.SON",
              qctest::MakeSonScript(true, {{{0, 0, 9, 3}, "00:00:01:00", "00:00:02:00", "Converted_1.bmp"}}));
  // One index path to refuse. The stream's path follows from it by replacing .idx with .sub, so
  // either of the two can be the one that is refused.
  struct Case {
    const char *what;
    std::string idx;
    std::string expected;
  };
  const std::string out = (m_dir.Path() / "out").string();
  const Case cases[] = {
      {"the index names a folder", out + "/folder.idx", "Cannot write " + out + "/folder.idx: it is a folder"},
      {"the index is the palette", (m_job / "CONVERTED.SPF").string(),
       "Cannot write " + (m_job / "CONVERTED.SPF").string() + ": it is the input "},
      {"the stream would be the script", (m_job / "CONVERTED.idx").string(),
       "Cannot write " + (m_job / "CONVERTED.sub").string() + ": it is the input "},
      {"the stream would be a picture", (m_job / "Converted_1.idx").string(),
       "Cannot write " + (m_job / "Converted_1.sub").string() + ": it is the input "},
  };
  // Putting a file inside makes folder.idx a folder, so the index cannot be written under that
  // name.
  m_dir.Write("out/folder.idx/keep", "x");
  m_dir.Write("out/folder.sub", "older stream");
  // The links give the derived stream name a different spelling from the input it leads to.
  // Comparing names would miss this; the converter has to see that both are the same file.
  fs::create_symlink(m_job / "CONVERTED.SON", m_job / "CONVERTED.sub");
  fs::create_symlink(m_job / "Converted_1.bmp", m_job / "Converted_1.sub");
  // Kept from before the cases, to show afterwards that the inputs still have their bytes.
  const std::string script = qctest::ReadBytes(m_job / "CONVERTED.SON");
  const std::string palette = qctest::ReadBytes(m_job / "CONVERTED.SPF");
  for (const Case &c : cases) {
    try {
      ConvertSonToVobSub((m_job / "CONVERTED.SON").string(), (m_job / "CONVERTED.SPF").string(), m_job.string() + "/",
                         c.idx, "el", 576, 25);
      ADD_FAILURE() << c.what;
    } catch (const TFileError &error) {
      // The text after "it is the input " is not compared, so the expectation stops there.
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << c.what << ": " << error.what();
    }
    EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "out" / "folder.sub"), "older stream") << c.what;
    EXPECT_EQ(qctest::ReadBytes(m_job / "CONVERTED.SON"), script) << c.what;
    EXPECT_EQ(qctest::ReadBytes(m_job / "CONVERTED.SPF"), palette) << c.what;
    // No scratch file may appear in the output folder either.
    EXPECT_EQ(Names(m_dir.Path() / "out"), (std::set<std::string>{"folder.idx", "folder.sub"})) << c.what;
  }
}

// The index names the stream, so it goes last: the earlier index first, then the new stream,
// then the new index. Stopped in between, the folder holds no pair, never a mixed one.
TEST_F(SonToVobSubFiles, ThePairIsPutInPlaceIndexLast) {
  WritePicture("Converted_1.bmp", qctest::MakeSubtitlePicture(10, 4, 1));
  m_dir.Write("TempQuillcraft/CONVERTED.SON",
              qctest::MakeSonScript(true, {{{0, 0, 9, 3}, "00:00:01:00", "00:00:02:00", "Converted_1.bmp"}}));
  m_dir.Write("Converted.idx", "old index");
  m_dir.Write("Converted.sub", "old stream");
  {
    // Prepare does the whole conversion without touching the final names; the commit then moves
    // the pair into place.
    TPendingVobSub pending = PrepareVobSub((m_job / "Converted.son").string(), (m_job / "Converted.spf").string(),
                                           FolderPictureSource(m_job.string() + "/"), m_idx, "el", 576, 25);
    EXPECT_EQ(qctest::ReadBytes(m_idx), "old index") << "nothing in place before the commit";
    // The stream's rename fails: something put a folder in its way meanwhile.
    fs::remove(m_dir.Path() / "Converted.sub");
    // A file inside turns Converted.sub into a folder, and a file cannot be renamed over that.
    m_dir.Write("Converted.sub/inside", "x");
    EXPECT_THROW(CommitVobSubPair(pending), TFileError);
    // The old index was removed before the stream's rename was tried, so the failure leaves no
    // index at all.
    EXPECT_FALSE(fs::exists(m_idx)) << "no index naming a stream that is not there";
  }
  // Checked after the inner block, because the prepared files are cleaned up when pending is
  // destroyed.
  EXPECT_EQ(Names(m_dir.Path()), (std::set<std::string>{"Converted.sub", "TempQuillcraft"})) << "no scratch file";
}

} // namespace

// Pictures handed over in memory and encoded on every core give the bytes of the pictures read
// from files, also for entries out of order and entries chained over several sub-pictures.
TEST_F(SonToVobSubFiles, PicturesFromMemoryGiveTheBytesOfPicturesFromFiles) {
  std::vector<qctest::TScriptEntry> entries;
  std::vector<TIndexedPicture> pictures;
  // Widths run from 40 to 280 and heights from 20 to 52, with every fourth picture noise, so the
  // encoded sizes vary widely between entries.
  for (int n = 1; n <= 60; ++n) {
    const int width = 40 + n % 13 * 20;
    const int height = 20 + n % 5 * 8;
    pictures.push_back(n % 4 == 0 ? qctest::MakeNoisePicture(width, height, n)
                                  : qctest::MakeSubtitlePicture(width, height, n));
    const std::string name = "Converted_" + std::to_string(n) + ".bmp";
    WritePicture(name, pictures.back());
    // Entry 30 starts before entry 29; entry 40 lasts 30 minutes (three sub-pictures).
    const int second = n == 30 ? 57 : n * 2;
    // Sixteen characters hold "00:MM:SS:FF" and its NUL. The latest time is in minute 31, so two
    // digits per field are enough.
    char start[16];
    char end[16];
    std::snprintf(start, sizeof start, "00:%02d:%02d:00", second / 60, second % 60);
    // An entry lasts one second and 12 frames. For entry 40 it is 1800 seconds and 12 frames, more
    // than two lengths of 745 s and less than three.
    std::snprintf(end, sizeof end, "00:%02d:%02d:12", (second + (n == 40 ? 1800 : 1)) / 60,
                  (second + (n == 40 ? 1800 : 1)) % 60);
    // The right and bottom edges are part of the area, hence the -1; without it the picture's size
    // would not match.
    entries.push_back({{100, 400, 100 + width - 1, 400 + height - 1}, start, end, name});
  }
  const std::string script = qctest::MakeSonScript(true, entries);
  Convert(script);
  const std::string fromFilesIdx = qctest::ReadBytes(m_idx);
  const std::string fromFilesSub = qctest::ReadBytes(m_dir.Path() / "Converted.sub");
  // Copied before the list is cleared. The second run must warn about the late entry and the long
  // one in the same words.
  const std::vector<std::string> fromFilesWarnings = m_warnings;
  fs::remove(m_idx);
  // The callback only adds to the list, so the first run's warnings would otherwise be counted
  // twice.
  m_warnings.clear();

  std::vector<std::size_t> writtenOrder;
  const TSonToVobSubResult result =
      ConvertSonToVobSub((m_job / "CONVERTED.SON").string(), (m_job / "CONVERTED.SPF").string(),
                         [&](const TSonEntry &entry, std::size_t entryIndex) {
                           // The index is the entry's place in the script from 0, not its place in
                           // time: entry 30 comes with 29 although it is written before entry 29.
                           // The pictures are only read here, so concurrent calls need no lock.
                           EXPECT_EQ(entry.pictureName, "Converted_" + std::to_string(entryIndex + 1) + ".bmp");
                           return TSourcedPicture{pictures.at(entryIndex), entry.pictureName};
                         },
                         m_idx, "el", 576, 25, [&](const std::string &warning) { m_warnings.push_back(warning); }, {},
                         [&](std::size_t entryIndex) { writtenOrder.push_back(entryIndex); });
  // 60 entries, of which entry 40 takes two sub-pictures more.
  EXPECT_EQ(result.subtitleCount, 62);
  EXPECT_EQ(qctest::ReadBytes(m_idx), fromFilesIdx);
  EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "Converted.sub"), fromFilesSub);
  EXPECT_EQ(m_warnings, fromFilesWarnings);
  // One report per entry, not per sub-picture. Entry 40 is reported after its last piece, far
  // behind the places checked below.
  ASSERT_EQ(writtenOrder.size(), 60u);
  EXPECT_EQ(writtenOrder[27], 27u); // entry 28 at 56 s, then entry 30 at 57 s, then entry 29 at 58 s
  EXPECT_EQ(writtenOrder[28], 29u);
  EXPECT_EQ(writtenOrder[29], 28u);
}

TEST_F(SonToVobSubFiles, APictureSourceErrorNamesTheFirstFailingEntryAndLeavesNoOutput) {
  std::vector<qctest::TScriptEntry> entries;
  // Seconds run from 11 to 50, so the times are in order and always have two digits.
  for (int n = 1; n <= 40; ++n) {
    entries.push_back({{0, 0, 9, 3},
                       "00:00:" + std::to_string(10 + n) + ":00",
                       "00:00:" + std::to_string(10 + n) + ":12",
                       "Converted_" + std::to_string(n) + ".bmp"});
  }
  m_dir.Write("TempQuillcraft/CONVERTED.SON", qctest::MakeSonScript(true, entries));
  const std::string job = (m_job / "CONVERTED.SON").string();
  std::vector<std::size_t> written;
  try {
    ConvertSonToVobSub(
        job, (m_job / "CONVERTED.SPF").string(),
        [](const TSonEntry &entry, std::size_t entryIndex) {
          // Index 33 may fail first when pictures are fetched in parallel. The error reported must
          // still be the earlier one, so the result does not depend on thread timing.
          if (entryIndex == 17 || entryIndex == 33) {
            throw TFileError("Cannot write " + entry.pictureName + ": disk full");
          }
          return TSourcedPicture{qctest::MakeSubtitlePicture(10, 4, 1), entry.pictureName};
        },
        m_idx, "el", 576, 25, {}, {}, [&](std::size_t entryIndex) { written.push_back(entryIndex); });
    ADD_FAILURE() << "no error";
  } catch (const TFileError &error) {
    EXPECT_EQ(std::string(error.what()), job + ", line 46, entry 0018: Cannot write Converted_18.bmp: disk full");
  }
  // The 17 entries before the failing one were written and reported, although no output file
  // remains. A report therefore does not mean that the pair is in place.
  EXPECT_EQ(written.size(), 17u);
  EXPECT_FALSE(fs::exists(m_idx));
  EXPECT_FALSE(fs::exists(m_dir.Path() / "Converted.sub"));
  // The scratch name of the stream must be gone as well as the final names.
  EXPECT_FALSE(fs::exists(m_dir.Path() / "Converted.sub.part"));
}
