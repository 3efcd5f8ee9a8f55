// The generation job through a recording host: refusals, the files it writes, what it reads when.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/common/Errors.h"
#include "core/job/FakeJobHost.h"
#include "core/job/GenerationJob.h"
#include "core/job/IdxPaletteRewrite.h"
#include "core/job/JobFolder.h"
#include "core/job/SonWriter.h"
#include "core/vobsub/SonToVobSub.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Every file under a folder (links not followed) with its bytes, in name order.
std::vector<std::pair<fs::path, std::string>> Contents(const fs::path &folder) {
  std::vector<std::pair<fs::path, std::string>> contents;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    const bool file = entry.is_regular_file() && !entry.is_symlink();
    contents.emplace_back(entry.path(), file ? qctest::ReadBytes(entry.path()) : std::string());
  }
  std::sort(contents.begin(), contents.end());
  return contents;
}

const std::vector<SubtitleLine> kTwoEntries = {
    {"25", "75", "Hello", "World", ""},
    {"100", "162", "Second entry", "", ""},
};

// The job folder's files as they stand while "All Done!" is shown.
struct TJobFiles {
  std::string script;
  std::string palette;
  bool firstPicture = false;
};

class GenerationJob : public testing::Test {
protected:
  void SetUp() override { m_host.Load((m_dir.Path() / "film.srt").string(), kTwoEntries); }
  std::string Folder() const { return m_dir.Path().string() + "/"; }
  fs::path JobDir() const { return m_dir.Path() / "TempQuillcraft"; }
  // Keeps a copy of the job folder's files when "All Done!" comes.
  void CaptureJobFilesAtAllDone() {
    m_captureSink = std::make_unique<TCapturingSink>(JobDir(), m_captured);
    m_host.m_messagesOverride = m_captureSink.get();
  }
  TJobOutcome Run() { return RunGenerationJob(m_host); }

  class TCapturingSink : public qctest::TRecordingSink {
  public:
    TCapturingSink(fs::path jobDir, TJobFiles &files) : m_jobDir(std::move(jobDir)), m_files(files) {}
    void ShowMessage(const std::string &text) override {
      if (text.rfind("All Done!", 0) == 0) {
        m_files.script = qctest::ReadBytes(m_jobDir / "CONVERTED.SON");
        m_files.palette = qctest::ReadBytes(m_jobDir / "CONVERTED.SPF");
        m_files.firstPicture = fs::exists(m_jobDir / "Converted_1.bmp");
      }
      TRecordingSink::ShowMessage(text);
    }

  private:
    fs::path m_jobDir;
    TJobFiles &m_files;
  };
  qctest::TScratchDir m_dir;
  qctest::TFakeJobHost m_host;
  TJobFiles m_captured;
  std::unique_ptr<TCapturingSink> m_captureSink;
};

TEST_F(GenerationJob, RefusesWithoutTouchingAnything) {
  struct Case {
    const char *what;
    std::function<void(qctest::TFakeJobHost &, const qctest::TScratchDir &)> arrange;
    std::string expected; // "<P>" stands for the result folder
  };
  const Case cases[] = {
      {"not ready", [](qctest::TFakeJobHost &host, const qctest::TScratchDir &) { host.m_ready = false; },
       "Please load an Srt/Sub/Txt file."},
      {"no document", [](qctest::TFakeJobHost &host, const qctest::TScratchDir &) { host.m_document.reset(); },
       "Please load an Srt/Sub/Txt file."},
      {"empty job folder left over",
       [](qctest::TFakeJobHost &, const qctest::TScratchDir &dir) {
         fs::create_directory(dir.Path() / "TempQuillcraft");
       },
       "<P>TempQuillcraft exists already"},
      {"a file in the job folder's place",
       [](qctest::TFakeJobHost &, const qctest::TScratchDir &dir) { dir.Write("TempQuillcraft", "x"); },
       "Could not create <P>TempQuillcraft"},
      {"a link to a folder in the job folder's place",
       [](qctest::TFakeJobHost &, const qctest::TScratchDir &dir) {
         fs::create_directory(dir.Path() / "elsewhere");
         fs::create_directory_symlink(dir.Path() / "elsewhere", dir.Path() / "TempQuillcraft");
       },
       "Could not create <P>TempQuillcraft"},
      {"the job folder of a run still going",
       [](qctest::TFakeJobHost &, const qctest::TScratchDir &dir) {
         dir.Write(std::string("TempQuillcraft/") + kJobMarkerName, "quillcraft job folder\npid 1\nhost x\n");
         dir.Write("TempQuillcraft/Converted_1.bmp", "theirs");
       },
       "<P>TempQuillcraft exists already"},
      {"the loaded file is named as a result",
       [](qctest::TFakeJobHost &host, const qctest::TScratchDir &dir) {
         host.m_fileName = dir.Write("Converted.sub", "{1}{2}mine\n").string();
       },
       "<P>Converted.sub would be overwritten by the result <P>Converted.sub; rename it or move it to another "
       "folder first"},
      {"the loaded file is a link to a result",
       [](qctest::TFakeJobHost &, const qctest::TScratchDir &dir) {
         fs::create_symlink(dir.Write("Converted.idx", "mine"), dir.Path() / "film.srt");
       },
       "<P>film.srt would be overwritten by the result <P>Converted.idx; rename it or move it to another folder "
       "first"},
      {"folder of the loaded file gone",
       [](qctest::TFakeJobHost &host, const qctest::TScratchDir &dir) {
         host.m_fileName = (dir.Path() / "gone" / "film.srt").string();
       },
       "Could not create <P>gone/TempQuillcraft"},
  };
  for (const Case &c : cases) {
    qctest::TScratchDir dir;
    qctest::TFakeJobHost host;
    host.Load((dir.Path() / "film.srt").string(), kTwoEntries);
    c.arrange(host, dir);
    std::string expected = c.expected;
    for (auto at = expected.find("<P>"); at != std::string::npos; at = expected.find("<P>")) {
      expected.replace(at, 3, dir.Path().string() + "/");
    }
    const std::vector<std::pair<fs::path, std::string>> before = Contents(dir.Path());
    EXPECT_EQ(RunGenerationJob(host), TJobOutcome::Refused) << c.what;
    EXPECT_EQ(host.m_sink.m_messages, std::vector<std::string>{expected}) << c.what;
    EXPECT_TRUE(host.m_positions.empty()) << c.what;
    EXPECT_EQ(Contents(dir.Path()), before) << c.what << ": nothing touched";
  }
}

TEST_F(GenerationJob, WritesThePairReportsAllDoneAndRemovesTheJobFolder) {
  CaptureJobFilesAtAllDone();
  m_host.m_paletteChoice = TFixedColourChoice(ColourMethod::PcOnly, ColorFromRGB(255, 0, 0), 0x808080, 0);
  m_host.m_rewriteChoice = TFixedColourChoice(); // two palettes, White, Gray, Black
  m_dir.Write("Converted.sub", "stale");
  ASSERT_EQ(Run(), TJobOutcome::Done);

  const std::string p = Folder();
  ASSERT_EQ(m_captureSink->m_messages.size(), 1u);
  EXPECT_EQ(m_captureSink->m_messages[0],
            "All Done!\rThe Generated VobSub  files :\r" + p + "Converted.idx\r" + p + "Converted.sub");
  EXPECT_FALSE(fs::exists(JobDir()));
  EXPECT_FALSE(fs::exists(m_dir.Path() / "temp.idx"));
  EXPECT_NE(qctest::ReadBytes(m_dir.Path() / "Converted.sub"), "stale");

  // Palette from the first colour read, index rewritten with the second.
  EXPECT_EQ(m_captured.palette.substr(0, 4), std::string("\xFF\0\0\0", 4));
  const std::string index = qctest::ReadBytes(m_dir.Path() / "Converted.idx");
  EXPECT_NE(index.find(YCrCbPaletteLine(0xFFFFFF, 0x808080, 0) + "\r\n"), std::string::npos) << index;
  EXPECT_NE(index.find(CustomColoursLine(0xFFFFFF, 0x808080, 0) + "\r\n"), std::string::npos) << index;
  EXPECT_EQ(m_host.m_colourReads, 2);

  // The script: header, the first block with the colour line, entries with their rectangles.
  ASSERT_EQ(m_host.m_shown.size(), 2u);
  const TDisplayRect &r1 = m_host.m_shown[0];
  const TDisplayRect &r2 = m_host.m_shown[1];
  EXPECT_EQ(m_captured.script, SonHeader(true) + SonDisplayAreaLine(r1.left, r1.top, r1.right, r1.bottom) +
                                   "\r\nColor (1 2 0 3)\r\n0001 00:00:01:00 00:00:03:00 Converted_1.bmp\r\n" +
                                   SonDisplayAreaLine(r2.left, r2.top, r2.right, r2.bottom) +
                                   "\r\n0002 00:00:04:00 00:00:06:12 Converted_2.bmp\r\n");
  EXPECT_FALSE(m_captured.firstPicture) << "the pictures went to the converter in memory";

  // Progress 0..count, events let through and settings read once per entry, list emptied.
  EXPECT_EQ(m_host.m_progressMin, 0);
  EXPECT_EQ(m_host.m_progressMax, 2);
  EXPECT_EQ(m_host.m_positions, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(m_host.m_pendingEventCalls, 2);
  EXPECT_EQ(m_host.m_settingsReads, 2);
  EXPECT_EQ(m_host.m_finishedCalls, 1);

  // The same document again gives the pair again.
  m_host.m_colourReads = 0;
  EXPECT_EQ(RunGenerationJob(m_host), TJobOutcome::Done);
  EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "Converted.idx"), index);
}

TEST_F(GenerationJob, LeavesEveryOtherFileOfTheFolderAlone) {
  const fs::path victim = m_dir.Write("victim.txt", "keep");
  fs::create_symlink(victim, m_dir.Path() / "temp.idx");
  m_dir.Write("Converted.idx.part", "mine");
  m_dir.Write("Converted.sub.part", "mine too");
  ASSERT_EQ(Run(), TJobOutcome::Done);
  EXPECT_EQ(qctest::ReadBytes(victim), "keep");
  EXPECT_TRUE(fs::is_symlink(m_dir.Path() / "temp.idx"));
  EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "Converted.idx.part"), "mine");
  EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "Converted.sub.part"), "mine too");
  EXPECT_FALSE(fs::is_symlink(m_dir.Path() / "Converted.idx"));
  EXPECT_EQ(Contents(m_dir.Path()).size(), 6u) << "the pair and the four files that were there";
}

// Reads the settings anew for every entry it lays out; one font size for the first entry, another
// for every later one.
class TGrowingFontHost : public qctest::TFakeJobHost {
public:
  TRenderSettings RenderSettings() const override {
    TRenderSettings settings = TFakeJobHost::RenderSettings();
    settings.fontSize = m_settingsReads == 1 ? 22 : 40;
    return settings;
  }
};

TEST_F(GenerationJob, ReadsSettingsPerEntryAndKeepsItsDocument) {
  TGrowingFontHost host;
  host.Load((m_dir.Path() / "film.srt").string(), {{"25", "75", "Same", "", ""}, {"100", "150", "Same", "", ""}});
  host.m_onPendingEvents = [&host](int call) {
    if (call == 1) {
      host.m_document = std::make_shared<const TSubtitle>(); // another file loaded meanwhile
    }
  };
  ASSERT_EQ(RunGenerationJob(host), TJobOutcome::Done);
  EXPECT_EQ(host.m_settingsReads, 2);
  ASSERT_EQ(host.m_shown.size(), 2u);
  const TDisplayRect &small = host.m_shown[0];
  const TDisplayRect &large = host.m_shown[1];
  EXPECT_GT(large.bottom - large.top, small.bottom - small.top);
  EXPECT_GT(large.right - large.left, small.right - small.left);
}

// The pictures through files in the kept job folder, as the converter reads them from a folder,
// give the bytes of the pictures handed over in memory.
TEST_F(GenerationJob, KeptJobFolderHoldsEveryPictureAndThePairIsTheSame) {
  const std::vector<SubtitleLine> entries = {
      {"25", "75", "The lighthouse has been dark", "for nine nights.", ""},
      {"100", "162", "Somebody has to climb up there.", "", ""},
      {"200", "400", "Not me. Not in this wind.", "Ask the keeper's daughter.", ""},
      {"150", "190", "An entry out of order", "", ""},
  };
  m_host.Load((m_dir.Path() / "film.srt").string(), entries);
  ASSERT_EQ(Run(), TJobOutcome::Done);
  const std::string inMemoryIdx = qctest::ReadBytes(m_dir.Path() / "Converted.idx");
  const std::string inMemorySub = qctest::ReadBytes(m_dir.Path() / "Converted.sub");
  EXPECT_FALSE(fs::exists(JobDir()));

  m_host.m_keepJobFolder = true;
  m_host.m_colourReads = 0;
  m_host.m_shown.clear();
  ASSERT_EQ(Run(), TJobOutcome::Done);
  EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "Converted.idx"), inMemoryIdx);
  EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "Converted.sub"), inMemorySub);
  ASSERT_TRUE(fs::is_directory(JobDir()));
  for (int n = 1; n <= 4; ++n) {
    EXPECT_TRUE(fs::is_regular_file(JobDir() / ("Converted_" + std::to_string(n) + ".bmp"))) << n;
  }
  // Shown in stream order: entry 4 starts before entry 3.
  ASSERT_EQ(m_host.m_shown.size(), 4u);
  EXPECT_EQ(m_host.m_positions.back(), 4);

  const std::string folderIdx = (m_dir.Path() / "from-files.idx").string();
  ConvertSonToVobSub((JobDir() / "CONVERTED.SON").string(), (JobDir() / "CONVERTED.SPF").string(),
                     JobDir().string() + "/", folderIdx, "el", 576, 25);
  EXPECT_EQ(qctest::ReadBytes(m_dir.Path() / "from-files.sub"), inMemorySub);
}

TEST_F(GenerationJob, NtscScriptAndFrameRateText) {
  CaptureJobFilesAtAllDone();
  m_host.m_isPal = false;
  m_host.m_settings.isPal = false;
  m_host.m_fpsText = "29970";
  m_host.Load((m_dir.Path() / "film.srt").string(), {{"899", "1798", "Hi", "", ""}});
  ASSERT_EQ(Run(), TJobOutcome::Done);
  EXPECT_EQ(m_captured.script.substr(0, SonHeader(false).size()), SonHeader(false));
  EXPECT_NE(m_captured.script.find("0001 00:00:29:29 00:00:59:29 Converted_1.bmp\r\n"), std::string::npos);
  EXPECT_NE(qctest::ReadBytes(m_dir.Path() / "Converted.idx").find("size: 720x480"), std::string::npos);
}

TEST_F(GenerationJob, AnEmptyDocumentRunsTheWholeJob) {
  CaptureJobFilesAtAllDone();
  m_host.Load((m_dir.Path() / "film.srt").string(), {});
  ASSERT_EQ(Run(), TJobOutcome::Done);
  EXPECT_EQ(m_captured.script, SonHeader(true));
  EXPECT_EQ(m_captured.palette.size(), 64u);
  EXPECT_EQ(m_host.m_positions, std::vector<int>{0});
  EXPECT_TRUE(fs::exists(m_dir.Path() / "Converted.idx"));
}

TEST_F(GenerationJob, AFailureEndsWithoutAllDoneAndLeavesTheEarlierPair) {
  struct Case {
    const char *what;
    std::function<void(qctest::TFakeJobHost &, const fs::path &jobDir)> arrange;
  };
  const Case cases[] = {
      {"language code the converter refuses", [](qctest::TFakeJobHost &host, const fs::path &) { host.m_lang = "e"; }},
      {"host failing while it shows the second picture",
       [](qctest::TFakeJobHost &host, const fs::path &) {
         host.m_onPicture = [](int entry) {
           if (entry == 2) {
             throw TFileError("Cannot show the picture");
           }
         };
       }},
      {"frame-rate text that is no number", [](qctest::TFakeJobHost &host, const fs::path &) { host.m_fpsText = ""; }},
      {"frame number that is no number",
       [](qctest::TFakeJobHost &host, const fs::path &) {
         host.Load(host.m_fileName, {{"25", "x", "Hi", "", ""}});
       }},
  };
  for (const Case &c : cases) {
    qctest::TScratchDir dir;
    qctest::TFakeJobHost host;
    host.Load((dir.Path() / "film.srt").string(), kTwoEntries);
    c.arrange(host, dir.Path() / "TempQuillcraft");
    dir.Write("Converted.idx", "earlier index");
    dir.Write("Converted.sub", "earlier stream");
    EXPECT_THROW(RunGenerationJob(host), TQuillcraftError) << c.what;
    EXPECT_TRUE(host.m_sink.m_messages.empty()) << c.what;
    EXPECT_EQ(host.m_finishedCalls, 0) << c.what;
    EXPECT_EQ(qctest::ReadBytes(dir.Path() / "Converted.idx"), "earlier index") << c.what;
    EXPECT_EQ(qctest::ReadBytes(dir.Path() / "Converted.sub"), "earlier stream") << c.what;
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir.Path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Converted.idx", "Converted.sub", "TempQuillcraft"}))
        << c.what << ": no scratch file left";
    EXPECT_TRUE(fs::is_directory(dir.Path() / "TempQuillcraft")) << c.what << ": left for the front end";
    EXPECT_EQ(JobFolderOwner((dir.Path() / "TempQuillcraft").string()), TJobFolderOwner::ThisProcess) << c.what;
  }
}

} // namespace

// An entry whose picture would lie wholly outside the frame fails the job and leaves nothing;
// a picture cut at the frame's edge is converted, its warning naming the input's entry.
TEST(GenerationJobFrame, UnseenEntriesFailAndCutOnesAreNamedByTheirEntry) {
  struct TCase {
    const char *what;
    int bottomOffset;
    TJobOutcome outcome;
    std::string part;
  };
  const TCase cases[] = {
      {"wholly above the frame", 500, TJobOutcome::Refused,
       "No VobSub was made: entries 1 and 2 would not be seen at all.\rThe picture of entry 1 lies at ("},
      {"cut at the top edge", 450, TJobOutcome::Done, ": entry 1 (00:00:00,834 --> "},
  };
  for (const TCase &c : cases) {
    qctest::TScratchDir dir;
    qctest::TFakeJobHost host;
    host.Load((dir.Path() / "film.srt").string(), kTwoEntries);
    host.m_isPal = false;
    host.m_fpsText = "29970";
    host.m_settings.isPal = false;
    host.m_settings.bottomOffset = c.bottomOffset;
    EXPECT_EQ(RunGenerationJob(host), c.outcome) << c.what;
    std::string messages;
    for (const std::string &message : host.m_sink.m_messages) {
      messages += message + "\n";
    }
    EXPECT_NE(messages.find(c.part), std::string::npos) << c.what << "\n" << messages;
    EXPECT_EQ(messages.find("CONVERTED.SON"), std::string::npos) << c.what << "\n" << messages;
    EXPECT_FALSE(fs::exists(dir.Path() / "TempQuillcraft")) << c.what;
    const bool done = c.outcome == TJobOutcome::Done;
    EXPECT_EQ(fs::exists(dir.Path() / "Converted.idx"), done) << c.what;
    EXPECT_EQ(fs::exists(dir.Path() / "Converted.sub"), done) << c.what;
    if (done) {
      EXPECT_NE(messages.find("film.srt: entry 1 ("), std::string::npos) << messages;
    }
  }
}
