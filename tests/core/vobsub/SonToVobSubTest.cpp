// Tests of the whole converter on generated scripts: planning, both files, failures that leave nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "SpuTestDecoder.h"
#include "VobSubTestFiles.h"
#include "core/common/Errors.h"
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

struct TPlanRun {
  std::vector<TSubpicturePlan> plans;
  std::vector<std::string> warnings;
};

TPlanRun Plan(const TSonScript &script, int frameHeight) {
  TPlanRun run;
  run.plans = PlanSubpictures(script, frameHeight, "s.son",
                              [&](const std::string &warning) { run.warnings.push_back(warning); });
  return run;
}

TEST(SubpicturePlan, ClipsAreasToTheFrameAndLeavesOutThoseWhollyOutside) {
  TSonScript script;
  script.entries = {Entry(1, {10, -6, 709, 40}, 0, 1000),       // NTSC negative top
                    Entry(2, {650, 470, 749, 489}, 1000, 2000), // past the right and bottom edges
                    Entry(3, {0, 480, 99, 499}, 2000, 3000),    // below the frame
                    Entry(4, {0, 0, 719, 479}, 3000, 4000)};    // exactly the frame
  const TPlanRun run = Plan(script, 480);
  ASSERT_EQ(run.plans.size(), 3u);
  EXPECT_EQ(run.plans[0].placed, (TDisplayArea{10, 0, 709, 40}));
  EXPECT_EQ(run.plans[0].crop.y, 6);
  EXPECT_EQ(run.plans[0].crop.height, 41);
  EXPECT_EQ(run.plans[1].placed, (TDisplayArea{650, 470, 719, 479}));
  EXPECT_EQ(run.plans[1].crop.x, 0);
  EXPECT_EQ(run.plans[1].crop.width, 70);
  EXPECT_EQ(run.plans[1].crop.height, 10);
  EXPECT_EQ(run.plans[2].entry, &script.entries[3]);
  EXPECT_EQ(
      run.warnings,
      (std::vector<std::string>{
          "s.son, line 1, entry 1: the display area reaches outside the 720x480 frame; only the part inside is shown",
          "s.son, line 2, entry 2: the display area reaches outside the 720x480 frame; only the part inside is shown",
          "s.son, line 3, entry 3: the display area lies wholly outside the 720x480 frame; the entry is left out"}));
}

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

// A job folder with palette and pictures, and the converter's outputs beside it.
class SonToVobSubFiles : public ::testing::Test {
protected:
  qctest::TScratchDir m_dir;
  fs::path m_job = m_dir.Path() / "TempQuillcraft";
  std::string m_idx = (m_dir.Path() / "Converted.idx").string();
  std::vector<std::string> m_warnings;

  void SetUp() override { m_dir.Write("TempQuillcraft/CONVERTED.SPF", qctest::MakeSpfBytes(0xFFFFFF, 0x808080, 0)); }

  void WritePicture(const std::string &name, const TIndexedPicture &picture, int bits = 8) {
    m_dir.Write("TempQuillcraft/" + name, qctest::EncodeBmp(picture, bits));
  }

  TSonToVobSubResult Convert(const std::string &script, int height = 576, double fps = 25) {
    m_dir.Write("TempQuillcraft/CONVERTED.SON", script);
    return ConvertSonToVobSub((m_job / "Converted.son").string(), (m_job / "Converted.spf").string(),
                              m_job.string() + "/", m_idx, "el", height, fps,
                              [&](const std::string &warning) { m_warnings.push_back(warning); });
  }
};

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
  const TIndexedPicture big = qctest::MakeNoisePicture(720, 40, 3); // several packs
  const TIndexedPicture small = qctest::MakeSubtitlePicture(33, 7, 4);
  WritePicture("Converted_1.bmp", big);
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
  EXPECT_GT(spus[1].filePos, 2 * 2048u);
  char lines[200];
  std::snprintf(lines, sizeof lines,
                "id: el, index: 0\r\ntimestamp: 00:00:01:000, filepos: 000000000\r\n"
                "timestamp: 01:00:00:480, filepos: %09zx\r\n",
                spus[1].filePos);
  EXPECT_NE(idx.find(lines), std::string::npos) << idx;
  EXPECT_EQ(spus[0].pts, 90000);
  EXPECT_EQ(spus[1].pts, 3600480LL * 90);

  const TIndexedPicture *pictures[] = {&big, &small};
  const TDisplayArea areas[] = {{0, 500, 719, 539}, {11, 20, 43, 26}};
  const int stopDates[] = {176, 46}; // 2000 ms, 520 ms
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
      ASSERT_EQ(spu.values[p], kSpuValueOfPictureIndex[pictures[i]->pixels[p]]) << "entry " << i << " pixel " << p;
    }
  }
}

TEST_F(SonToVobSubFiles, FailuresNameFileAndEntryAndLeaveEarlierOutputsAlone) {
  m_dir.Write("Converted.idx", "old index");
  m_dir.Write("Converted.sub", "old stream");
  WritePicture("Converted_1.bmp", qctest::MakeSubtitlePicture(10, 4, 1));
  WritePicture("Converted_2.bmp", qctest::MakeSubtitlePicture(10, 5, 1));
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
    failing.replace(failing.find("Converted_1.bmp"), 15, c.picture);
    try {
      Convert(failing);
      ADD_FAILURE() << "accepted " << c.picture;
    } catch (const TQuillcraftError &error) {
      EXPECT_EQ(error.what(), c.message);
    }
    EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "Converted.idx"), "old index");
    EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "Converted.sub"), "old stream");
    EXPECT_FALSE(fs::exists(m_dir.Path() / "Converted.sub.part"));
    EXPECT_FALSE(fs::exists(m_dir.Path() / "Converted.idx.part"));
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
  m_dir.Write("TempQuillcraft/CONVERTED.SPF", std::string(63, '\0'));
  try {
    Convert(qctest::MakeSonScript(true, {}));
    ADD_FAILURE();
  } catch (const TFormatError &error) {
    EXPECT_EQ(error.what(), (m_job / "CONVERTED.SPF").string() + ": a palette file holds 64 bytes, this one 63");
  }
  EXPECT_FALSE(fs::exists(m_idx));
}

TEST_F(SonToVobSubFiles, RefusesBadArguments) {
  EXPECT_THROW(Convert(qctest::MakeSonScript(true, {}), 720), TQuillcraftError);
  EXPECT_THROW(Convert(qctest::MakeSonScript(true, {}), 576, 0), TQuillcraftError);
  EXPECT_THROW(ConvertSonToVobSub("a.son", "a.spf", ".", m_idx, "eng", 576, 25), TQuillcraftError);
  EXPECT_THROW(ConvertSonToVobSub("a.son", "a.spf", ".", (m_dir.Path() / "x.sub").string(), "en", 576, 25), TFileError);
}

TEST_F(SonToVobSubFiles, TvTypeDifferentFromTheFrameHeightIsWarned) {
  Convert(qctest::MakeSonScript(true, {}), 480, 29.97);
  EXPECT_EQ(m_warnings, (std::vector<std::string>{(m_job / "CONVERTED.SON").string() +
                                                  ": TV_Type PAL does not match the frame height 480; the frame "
                                                  "height is used"}));
}

} // namespace

// Pictures handed over in memory and encoded on every core give the bytes of the pictures read
// from files, also for entries out of order and entries chained over several sub-pictures.
TEST_F(SonToVobSubFiles, PicturesFromMemoryGiveTheBytesOfPicturesFromFiles) {
  std::vector<qctest::TScriptEntry> entries;
  std::vector<TIndexedPicture> pictures;
  for (int n = 1; n <= 60; ++n) {
    const int width = 40 + n % 13 * 20;
    const int height = 20 + n % 5 * 8;
    pictures.push_back(n % 4 == 0 ? qctest::MakeNoisePicture(width, height, n)
                                  : qctest::MakeSubtitlePicture(width, height, n));
    const std::string name = "Converted_" + std::to_string(n) + ".bmp";
    WritePicture(name, pictures.back());
    // Entry 30 starts before entry 29; entry 40 lasts 30 minutes (three sub-pictures).
    const int second = n == 30 ? 57 : n * 2;
    char start[16];
    char end[16];
    std::snprintf(start, sizeof start, "00:%02d:%02d:00", second / 60, second % 60);
    std::snprintf(end, sizeof end, "00:%02d:%02d:12", (second + (n == 40 ? 1800 : 1)) / 60,
                  (second + (n == 40 ? 1800 : 1)) % 60);
    entries.push_back({{100, 400, 100 + width - 1, 400 + height - 1}, start, end, name});
  }
  const std::string script = qctest::MakeSonScript(true, entries);
  Convert(script);
  const std::string fromFilesIdx = qctest::ReadBytes(m_idx);
  const std::string fromFilesSub = qctest::ReadBytes(m_dir.Path() / "Converted.sub");
  const std::vector<std::string> fromFilesWarnings = m_warnings;
  fs::remove(m_idx);
  m_warnings.clear();

  std::vector<std::size_t> writtenOrder;
  const TSonToVobSubResult result =
      ConvertSonToVobSub((m_job / "CONVERTED.SON").string(), (m_job / "CONVERTED.SPF").string(),
                         [&](const TSonEntry &entry, std::size_t entryIndex) {
                           EXPECT_EQ(entry.pictureName, "Converted_" + std::to_string(entryIndex + 1) + ".bmp");
                           return TSourcedPicture{pictures.at(entryIndex), entry.pictureName};
                         },
                         m_idx, "el", 576, 25, [&](const std::string &warning) { m_warnings.push_back(warning); }, {},
                         [&](std::size_t entryIndex) { writtenOrder.push_back(entryIndex); });
  EXPECT_EQ(result.subtitleCount, 62);
  EXPECT_EQ(qctest::ReadBytes(m_idx), fromFilesIdx);
  EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "Converted.sub"), fromFilesSub);
  EXPECT_EQ(m_warnings, fromFilesWarnings);
  ASSERT_EQ(writtenOrder.size(), 60u);
  EXPECT_EQ(writtenOrder[27], 27u); // entry 28 at 56 s, then entry 30 at 57 s, then entry 29 at 58 s
  EXPECT_EQ(writtenOrder[28], 29u);
  EXPECT_EQ(writtenOrder[29], 28u);
}

TEST_F(SonToVobSubFiles, APictureSourceErrorNamesTheFirstFailingEntryAndLeavesNoOutput) {
  std::vector<qctest::TScriptEntry> entries;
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
  EXPECT_EQ(written.size(), 17u);
  EXPECT_FALSE(fs::exists(m_idx));
  EXPECT_FALSE(fs::exists(m_dir.Path() / "Converted.sub"));
  EXPECT_FALSE(fs::exists(m_dir.Path() / "Converted.sub.part"));
}
