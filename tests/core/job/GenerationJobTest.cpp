// The conversion job from a request: refusals, the files it writes, what it reports, and the
// plan's rules, the same for every format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>

#include "core/common/Errors.h"
#include "core/common/ResultLock.h"
#include "core/job/GenerationJob.h"
#include "core/job/IdxPaletteRewrite.h"
#include "core/job/JobFolder.h"
#include "core/job/JobPlan.h"
#include "core/vobsub/SonWriter.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/Subtitle.h"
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

using qctest::NamesIn;

const std::vector<SubtitleLine> kTwoEntries = {
    {25, 75, "Hello", "World", ""},
    {100, 162, "Second entry", "", ""},
};

// Every report of the job, in order.
class TRecordingJobSink : public IJobSink {
public:
  void Progress(int done, int total) override {
    m_progress.push_back(done);
    m_total = total;
  }
  void PictureDrawn(const TSubtitlePicture &picture) override {
    m_shown.push_back(picture.displayRect);
    if (m_onPicture) {
      m_onPicture(static_cast<int>(m_shown.size()));
    }
  }
  std::vector<int> m_progress;
  int m_total = -1;
  std::vector<TDisplayRect> m_shown;
  std::function<void(int)> m_onPicture;
};

std::shared_ptr<const TSubtitle> Document(const std::vector<SubtitleLine> &entries) {
  auto document = std::make_shared<TSubtitle>();
  for (const SubtitleLine &entry : entries) {
    document->AddLine(entry.StartFrame, entry.EndFrame, entry.Text1, entry.Text2, entry.Text3);
  }
  return document;
}

TJobRequest Request(const fs::path &file, const std::vector<SubtitleLine> &entries) {
  TJobRequest request;
  request.tracks.push_back({Document(entries), file.string(), "el"});
  return request;
}

std::string Messages(const TJobOutcome &outcome) {
  std::string text;
  for (const TJobMessage &message : outcome.messages) {
    text += message.text + "\n";
  }
  return text;
}

TEST(GenerationJob, RefusesWithoutTouchingAnything) {
  struct Case {
    const char *what;
    std::function<void(TJobRequest &, const qctest::TScratchDir &)> arrange;
    std::string expected; // "<P>" stands for the result folder
  };
  const Case cases[] = {
      {"no document", [](TJobRequest &request, const qctest::TScratchDir &) { request.tracks.front().document = {}; },
       "Please load an Srt/Sub/Txt file."},
      {"no track", [](TJobRequest &request, const qctest::TScratchDir &) { request.tracks.clear(); },
       "Please load an Srt/Sub/Txt file."},
      {"the loaded file is named as a result",
       [](TJobRequest &request, const qctest::TScratchDir &dir) {
         request.tracks.front().fileName = dir.Write("Converted.sub", "{1}{2}mine\n").string();
       },
       "<P>Converted.sub would be overwritten by the result <P>Converted.sub; rename it or move it to another "
       "folder first"},
      {"the loaded file is a link to a result",
       [](TJobRequest &, const qctest::TScratchDir &dir) {
         fs::create_symlink(dir.Write("Converted.idx", "mine"), dir.Path() / "film.srt");
       },
       "<P>film.srt would be overwritten by the result <P>Converted.idx; rename it or move it to another folder "
       "first"},
      {"a kept job folder already there",
       [](TJobRequest &request, const qctest::TScratchDir &dir) {
         request.keepJobFolder = true;
         dir.Write("TempQuillcraft/notes.txt", "mine");
       },
       "<P>TempQuillcraft exists already"},
      {"the spumux picture folder already there",
       [](TJobRequest &request, const qctest::TScratchDir &dir) {
         request.format = TOutputFormat::Spumux;
         dir.Write("Converted-pngs/0001.png", "mine");
       },
       "<P>Converted-pngs exists already; remove it or choose another --out BASE"},
  };
  for (const Case &c : cases) {
    qctest::TScratchDir dir;
    TJobRequest request = Request(dir.Path() / "film.srt", kTwoEntries);
    c.arrange(request, dir);
    std::string expected = c.expected;
    for (auto at = expected.find("<P>"); at != std::string::npos; at = expected.find("<P>")) {
      expected.replace(at, 3, dir.Path().string() + "/");
    }
    const std::vector<std::pair<fs::path, std::string>> before = Contents(dir.Path());
    TRecordingJobSink sink;
    const TJobOutcome outcome = RunGenerationJob(request, sink);
    EXPECT_FALSE(outcome.IsDone()) << c.what;
    EXPECT_EQ(Messages(outcome), expected + "\n") << c.what;
    EXPECT_TRUE(sink.m_progress.empty()) << c.what;
    EXPECT_EQ(Contents(dir.Path()), before) << c.what << ": nothing touched";
  }
}

// Of two runs that would write one result, the one that finds its lock held is refused, saying so,
// wherever its input lies.
TEST(GenerationJob, AResultAnotherRunWritesIsRefused) {
  qctest::TScratchDir dir;
  fs::create_directories(dir.Path() / "a");
  TJobRequest request = Request(dir.Path() / "a" / "film.srt", kTwoEntries);
  request.outputBase = (dir.Path() / "result").string();
  const std::string idx = request.outputBase + ".idx";
  {
    const TResultLock other(idx);
    ASSERT_TRUE(other.Held());
    TRecordingJobSink sink;
    const TJobOutcome outcome = RunGenerationJob(request, sink);
    EXPECT_FALSE(outcome.IsDone());
    EXPECT_EQ(Messages(outcome), ResultBusyMessage(idx) + "\n");
    EXPECT_FALSE(fs::exists(idx));
  }
  TRecordingJobSink sink;
  EXPECT_TRUE(RunGenerationJob(request, sink).IsDone());
  EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"a", "result.idx", "result.sub"})) << "no lock file left";
}

TEST(GenerationJob, WritesThePairAndReportsEveryEntry) {
  qctest::TScratchDir dir;
  TJobRequest request = Request(dir.Path() / "film.srt", kTwoEntries);
  request.colours = TFixedColourChoice(); // two palettes, White, Gray, Black
  dir.Write("Converted.sub", "stale");
  TRecordingJobSink sink;
  const TJobOutcome outcome = RunGenerationJob(request, sink);
  ASSERT_TRUE(outcome.IsDone()) << Messages(outcome);

  const std::string p = dir.Path().string() + "/";
  EXPECT_EQ(outcome.doneMessage,
            "All Done!\rThe Generated VobSub  files :\r" + p + "Converted.idx\r" + p + "Converted.sub");
  EXPECT_TRUE(outcome.messages.empty()) << Messages(outcome);
  EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"Converted.idx", "Converted.sub"}))
      << "no job folder, no scratch or lock file";
  EXPECT_NE(qctest::ReadBytes(dir.Path() / "Converted.sub"), "stale");
  const std::string index = qctest::ReadBytes(dir.Path() / "Converted.idx");
  EXPECT_NE(index.find(YCrCbPaletteLine(0xFFFFFF, 0x808080, 0) + "\r\n"), std::string::npos) << index;
  EXPECT_NE(index.find(CustomColoursLine(0xFFFFFF, 0x808080, 0) + "\r\n"), std::string::npos) << index;
  EXPECT_EQ(sink.m_progress, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(sink.m_total, 2);
  ASSERT_EQ(sink.m_shown.size(), 2u);

  // The same request again gives the pair again.
  TRecordingJobSink again;
  EXPECT_TRUE(RunGenerationJob(request, again).IsDone());
  EXPECT_EQ(qctest::ReadBytes(dir.Path() / "Converted.idx"), index);
}

TEST(GenerationJob, LeavesEveryOtherFileOfTheFolderAlone) {
  qctest::TScratchDir dir;
  const fs::path victim = dir.Write("victim.txt", "keep");
  fs::create_symlink(victim, dir.Path() / "temp.idx");
  dir.Write("Converted.idx.part", "mine");
  dir.Write("Converted.sub.part", "mine too");
  TRecordingJobSink sink;
  ASSERT_TRUE(RunGenerationJob(Request(dir.Path() / "film.srt", kTwoEntries), sink).IsDone());
  EXPECT_EQ(qctest::ReadBytes(victim), "keep");
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "temp.idx"));
  EXPECT_EQ(qctest::ReadBytes(dir.Path() / "Converted.idx.part"), "mine");
  EXPECT_EQ(qctest::ReadBytes(dir.Path() / "Converted.sub.part"), "mine too");
  EXPECT_FALSE(fs::is_symlink(dir.Path() / "Converted.idx"));
  EXPECT_EQ(Contents(dir.Path()).size(), 6u) << "the pair and the four files that were there";
}

// The pictures through files in the kept job folder, as the converter reads them from a folder,
// give the bytes of the pictures handed over in memory; the folder lies beside the result.
TEST(GenerationJob, KeptJobFolderHoldsEveryPictureAndThePairIsTheSame) {
  qctest::TScratchDir dir;
  fs::create_directories(dir.Path() / "in");
  fs::create_directories(dir.Path() / "out");
  const std::vector<SubtitleLine> entries = {
      {25, 75, "The lighthouse has been dark", "for nine nights.", ""},
      {100, 162, "Somebody has to climb up there.", "", ""},
      {200, 400, "Not me. Not in this wind.", "Ask the keeper's daughter.", ""},
  };
  TJobRequest request = Request(dir.Path() / "in" / "film.srt", entries);
  request.outputBase = (dir.Path() / "out" / "film").string();
  TRecordingJobSink sink;
  ASSERT_TRUE(RunGenerationJob(request, sink).IsDone());
  const std::string inMemorySub = qctest::ReadBytes(dir.Path() / "out" / "film.sub");

  request.keepJobFolder = true;
  TRecordingJobSink keptSink;
  const TJobOutcome kept = RunGenerationJob(request, keptSink);
  ASSERT_TRUE(kept.IsDone()) << Messages(kept);
  EXPECT_EQ(qctest::ReadBytes(dir.Path() / "out" / "film.sub"), inMemorySub);
  const fs::path job = dir.Path() / "out" / "TempQuillcraft";
  ASSERT_TRUE(fs::is_directory(job));
  EXPECT_FALSE(fs::exists(dir.Path() / "in" / "TempQuillcraft"));
  for (int n = 1; n <= 3; ++n) {
    EXPECT_TRUE(fs::is_regular_file(job / ("Converted_" + std::to_string(n) + ".bmp"))) << n;
  }
  const std::string script = qctest::ReadBytes(job / "CONVERTED.SON");
  EXPECT_EQ(script.substr(0, SonHeader(true).size()), SonHeader(true));
  EXPECT_NE(script.find("\r\nColor (1 2 0 3)\r\n0001 00:00:01:00 00:00:03:00 Converted_1.bmp\r\n"), std::string::npos)
      << script;

  const std::string folderIdx = (dir.Path() / "from-files.idx").string();
  ConvertSonToVobSub((job / "CONVERTED.SON").string(), (job / "CONVERTED.SPF").string(), job.string() + "/", folderIdx,
                     "el", 576, 25);
  EXPECT_EQ(qctest::ReadBytes(dir.Path() / "from-files.sub"), inMemorySub);
}

TEST(GenerationJob, NtscTimesFollowTheExactRate) {
  qctest::TScratchDir dir;
  TJobRequest request = Request(dir.Path() / "film.srt", {{899, 1798, "Hi", "", ""}});
  request.render.isPal = false;
  request.frameRate = TFrameRate::FromThousandths(29970);
  request.keepJobFolder = true;
  TRecordingJobSink sink;
  ASSERT_TRUE(RunGenerationJob(request, sink).IsDone());
  const std::string script = qctest::ReadBytes(dir.Path() / "TempQuillcraft" / "CONVERTED.SON");
  EXPECT_EQ(script.substr(0, SonHeader(false).size()), SonHeader(false));
  EXPECT_NE(script.find("0001 00:00:29:29 00:00:59:29 Converted_1.bmp\r\n"), std::string::npos) << script;
  EXPECT_NE(qctest::ReadBytes(dir.Path() / "Converted.idx").find("size: 720x480"), std::string::npos);
}

// A result with no picture in it is no result: refused before anything is written, in every
// format, for an empty document and for one whose every entry is left out.
TEST(GenerationJob, NothingToShowIsRefusedAndWritesNothing) {
  for (const TOutputFormat format : {TOutputFormat::VobSub, TOutputFormat::Sup, TOutputFormat::Spumux, TOutputFormat::Bdn}) {
    for (const std::vector<SubtitleLine> &entries : {std::vector<SubtitleLine>{},
                                                     std::vector<SubtitleLine>{{25, 25, "Never", "", ""}}}) {
      qctest::TScratchDir dir;
      TRecordingJobSink sink;
      TJobRequest request = Request(dir.Path() / "film.srt", entries);
      request.format = format;
      const TJobOutcome outcome = RunGenerationJob(request, sink);
      ASSERT_FALSE(outcome.IsDone());
      EXPECT_NE(outcome.messages.back().text.find("there is nothing to show"), std::string::npos)
          << outcome.messages.back().text;
      EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
  }
}

TEST(GenerationJob, AFailureLeavesTheEarlierPairAndNothingElse) {
  struct Case {
    const char *what;
    std::function<void(TJobRequest &, TRecordingJobSink &)> arrange;
  };
  const Case cases[] = {
      {"language code the writer refuses",
       [](TJobRequest &request, TRecordingJobSink &) { request.tracks.front().lang = "e"; }},
      {"a sink failing at the second picture",
       [](TJobRequest &, TRecordingJobSink &sink) {
         sink.m_onPicture = [](int entry) {
           if (entry == 2) {
             throw TFileError("Cannot show the picture");
           }
         };
       }},
      {"a sink failing with the job folder kept",
       [](TJobRequest &request, TRecordingJobSink &sink) {
         request.keepJobFolder = true;
         sink.m_onPicture = [](int) { throw TFileError("Cannot show the picture"); };
       }},
  };
  for (const Case &c : cases) {
    qctest::TScratchDir dir;
    TJobRequest request = Request(dir.Path() / "film.srt", kTwoEntries);
    TRecordingJobSink sink;
    c.arrange(request, sink);
    dir.Write("Converted.idx", "earlier index");
    dir.Write("Converted.sub", "earlier stream");
    EXPECT_THROW(RunGenerationJob(request, sink), TQuillcraftError) << c.what;
    EXPECT_EQ(qctest::ReadBytes(dir.Path() / "Converted.idx"), "earlier index") << c.what;
    EXPECT_EQ(qctest::ReadBytes(dir.Path() / "Converted.sub"), "earlier stream") << c.what;
    EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"Converted.idx", "Converted.sub"}))
        << c.what << ": no scratch file, lock or job folder left";
  }
}

// What each format wrote, as far as the rules show: the start times in writing order and the
// pictures' top edges on the frame.
struct TWritten {
  std::vector<long long> starts;
  std::vector<int> tops;
};

unsigned Be16(const std::string &bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) << 8 | static_cast<unsigned char>(bytes[at + 1]);
}

TWritten ReadWritten(TOutputFormat format, const fs::path &base) {
  TWritten written;
  if (format == TOutputFormat::VobSub) {
    const std::string idx = qctest::ReadBytes(base.string() + ".idx");
    const std::regex line("timestamp: (\\d+):(\\d+):(\\d+):(\\d+)");
    for (auto it = std::sregex_iterator(idx.begin(), idx.end(), line); it != std::sregex_iterator(); ++it) {
      written.starts.push_back(((std::stoll((*it)[1]) * 60 + std::stoll((*it)[2])) * 60 + std::stoll((*it)[3])) * 1000 +
                               std::stoll((*it)[4]));
    }
  } else if (format == TOutputFormat::Spumux) {
    const std::string xml = qctest::ReadBytes(base.string() + ".xml");
    const std::regex spu("start=\"(\\d+):(\\d+):(\\d+)\\.(\\d+)\"[^>]*yoffset=\"(-?\\d+)\"");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), spu); it != std::sregex_iterator(); ++it) {
      written.starts.push_back((((std::stoll((*it)[1]) * 60 + std::stoll((*it)[2])) * 60 + std::stoll((*it)[3])) * 100 +
                                std::stoll((*it)[4])) *
                               10);
      written.tops.push_back(std::stoi((*it)[5]));
    }
  } else {
    // Each composition that shows an object: its time stamp and the object's place.
    const std::string stream = qctest::ReadBytes(base.string() + ".sup");
    for (std::size_t at = 0; at + 13 <= stream.size();) {
      const unsigned long long pts = static_cast<unsigned long long>(Be16(stream, at + 2)) << 16 | Be16(stream, at + 4);
      const std::size_t size = Be16(stream, at + 11);
      const std::string payload = stream.substr(at + 13, size);
      if (stream[at + 10] == 0x16 && payload.size() >= 19 && payload[10] == 1) {
        written.starts.push_back(static_cast<long long>(pts / 90));
        written.tops.push_back(static_cast<int>(Be16(payload, 17)));
      }
      at += 13 + size;
    }
  }
  return written;
}

// Every rule of the plan, through every format's writer: the same entries come out, or the same
// refusal, with the same message.
TEST(PlanRules, HoldForEveryFormat) {
  struct Case {
    const char *what;
    std::vector<SubtitleLine> entries;
    int bottomOffset;
    bool done;
    std::string message;           // a part of the one message
    std::vector<long long> starts; // ms
  };
  const Case cases[] = {
      {"entries out of order are put in order",
       {{100, 150, "Second", "", ""}, {25, 75, "First", "", ""}, {200, 250, "Third", "", ""}},
       30,
       true,
       "film.srt: entry 2 (00:00:01,000 --> 00:00:03,000) starts before the entry above it; the entries are written "
       "in start-time order",
       {1000, 4000, 8000}},
      {"an entry that is never shown is left out",
       {{25, 75, "Shown", "", ""}, {100, 100, "Never", "", ""}, {90, 80, "Backwards", "", ""}},
       30,
       true,
       "film.srt: entries 2 and 3 end before they start or at their start, so they would never be shown; they are "
       "left out",
       {1000}},
      {"a picture over the top edge is moved inside the frame",
       {{25, 75, "Over the top", "", ""}},
       545,
       true,
       "film.srt: entry 1 (00:00:01,000 --> 00:00:03,000) reaches over the edge of the",
       {1000}},
      {"a picture wholly outside the frame refuses the job",
       {{25, 75, "Fine", "", ""}, {100, 150, "Also fine", "", ""}},
       600,
       false,
       "was made: entries 1 and 2 would not be seen at all.\rThe picture of entry 1 lies at (",
       {}},
  };
  for (const TOutputFormat format : {TOutputFormat::VobSub, TOutputFormat::Sup, TOutputFormat::Spumux}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", format " + std::to_string(static_cast<int>(format)));
      qctest::TScratchDir dir;
      TJobRequest request = Request(dir.Path() / "film.srt", c.entries);
      request.format = format;
      request.supFrame = {720, 576}; // the DVD frame, so that every format places alike
      request.render.bottomOffset = c.bottomOffset;
      TRecordingJobSink sink;
      const TJobOutcome outcome = RunGenerationJob(request, sink);
      ASSERT_EQ(outcome.IsDone(), c.done) << Messages(outcome);
      ASSERT_EQ(outcome.messages.size(), 1u) << Messages(outcome);
      EXPECT_NE(outcome.messages.front().text.find(c.message), std::string::npos) << Messages(outcome);
      if (!c.done) {
        EXPECT_TRUE(NamesIn(dir.Path()).empty()) << "nothing written";
        continue;
      }
      const TWritten written = ReadWritten(format, dir.Path() / "Converted");
      EXPECT_EQ(written.starts, c.starts);
      for (const int top : written.tops) {
        EXPECT_GE(top, 0) << "inside the frame";
      }
    }
  }
}

// Each picture of a plan as "start-end:a/b", the entries it shows from the top of the frame down.
std::vector<std::string> PicturesTopDown(const TJobPlan &plan) {
  std::vector<std::string> pictures;
  for (const TPlannedEntry &entry : plan.tracks.front().entries) {
    std::vector<std::pair<int, int>> byTop; // top, entry
    for (const TPlannedBlock &block : entry.blocks) {
      byTop.emplace_back(block.place.top, block.number);
      EXPECT_GE(block.place.top, entry.place.top);
      EXPECT_LE(block.place.bottom, entry.place.bottom);
    }
    if (entry.blocks.empty()) {
      byTop.emplace_back(entry.place.top, entry.shown.empty() ? entry.number : entry.shown.front());
    }
    std::sort(byTop.begin(), byTop.end());
    std::string text = std::to_string(entry.startFrame) + "-" + std::to_string(entry.endFrame) + ":";
    for (std::size_t i = 0; i < byTop.size(); ++i) {
      text += (i == 0 ? "" : "/") + std::to_string(byTop[i].second);
    }
    pictures.push_back(text);
  }
  return pictures;
}

TEST(PlanRules, EntriesOnScreenTogetherShareOnePicturePerStretch) {
  struct Case {
    const char *what;
    std::vector<SubtitleLine> entries;
    std::vector<std::string> pictures; // start-end:entries from the top down
    std::string refusal = {};          // a part of the refusal, when the job cannot be done
  };
  const Case cases[] = {
      {"two languages with the same times: the first in the file lowest",
       {{25, 75, "Chinese", "", ""}, {25, 75, "English", "", ""}, {100, 150, "Alone", "", ""}},
       {"25-75:2/1", "100-150:3"}},
      {"an entry inside a longer one",
       {{25, 200, "Long", "", ""}, {50, 100, "Inside", "", ""}},
       {"25-50:1", "50-100:2/1", "100-200:1"}},
      {"a later start stacks above, whatever the file order",
       {{50, 150, "Later", "", ""}, {25, 100, "Earlier", "", ""}},
       {"25-50:2", "50-100:1/2", "100-150:1"}},
      {"a sign at the top over two lines of dialogue",
       {{25, 100, "Dialogue", "", ""}, {50, 75, "{\\an8}SIGN", "", ""}, {50, 100, "Answer", "", ""}},
       {"25-50:1", "50-75:2/3/1", "75-100:3/1"}},
      {"an entry without text adds nothing",
       {{25, 100, "Text", "", ""}, {50, 75, "", "", ""}},
       {"25-50:1", "50-75:1", "75-100:1"}},
      {"a stack taller than the frame",
       std::vector<SubtitleLine>(10, {25, 100, "Two lines", "of text", ""}),
       {},
       "No picture fits entries 1, 2, 3 and 7 more, which are on screen together"},
  };
  for (const TOutputFormat format : {TOutputFormat::VobSub, TOutputFormat::Sup, TOutputFormat::Spumux}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", format " + std::to_string(static_cast<int>(format)));
      TJobRequest request = Request("film.srt", c.entries);
      request.format = format;
      request.supFrame = {720, 576};
      request.render.markup = TMarkupMode::Honour;
      const TJobPlan plan = PlanJob(request);
      if (!c.refusal.empty()) {
        ASSERT_EQ(plan.refusals.size(), 1u);
        EXPECT_NE(plan.refusals.front().text.find(c.refusal), std::string::npos) << plan.refusals.front().text;
        continue;
      }
      EXPECT_TRUE(plan.refusals.empty());
      EXPECT_EQ(PicturesTopDown(plan), c.pictures);
    }
  }
}

// The nine placements on the DVD frames and a Blu-ray frame: the picture keeps its margins from
// the aligned edges (corners made even), sits centred on the others, and an entry's {\anN}
// overrides the settings.
TEST(GenerationJob, PlacesPicturesAtEachOfTheNineAlignmentsOnEveryFrame) {
  const struct {
    TOutputFormat format;
    bool pal;
    TSupFrame frame;
  } frames[] = {{TOutputFormat::VobSub, true, {720, 576}},
                {TOutputFormat::VobSub, false, {720, 480}},
                {TOutputFormat::Sup, true, {1920, 1080}}};
  for (const auto &f : frames) {
    for (int alignment = 1; alignment <= 9; ++alignment) {
      for (const bool byMarkup : {false, true}) {
        SCOPED_TRACE(std::to_string(f.frame.width) + "x" + std::to_string(f.frame.height) + " alignment " +
                     std::to_string(alignment) + (byMarkup ? " by {\\an}" : ""));
        const std::string text = byMarkup ? "{\\an" + std::to_string(alignment) + "}Over there" : "Over there";
        TJobRequest request = Request("film.srt", {{25, 100, text, "and a longer second line", ""}});
        request.format = f.format;
        request.supFrame = f.frame;
        request.render.isPal = f.pal;
        request.render.markup = TMarkupMode::Honour;
        request.render.alignment = byMarkup ? 5 : alignment;
        request.render.bottomOffset = 40;
        request.render.marginH = 20;
        if (!f.pal) {
          request.frameRate = TFrameRate::FromThousandths(29970);
        }
        const TJobPlan plan = PlanJob(request);
        ASSERT_TRUE(plan.refusals.empty());
        ASSERT_EQ(plan.tracks.front().entries.size(), 1u);
        const TDisplayRect place = plan.tracks.front().entries.front().place;
        const double scale = static_cast<double>(f.frame.height) / (f.pal ? 576 : 480);
        const int marginV = static_cast<int>(std::lround(40 * scale));
        const int marginH = static_cast<int>(std::lround(20 * scale));
        const int column = (alignment - 1) % 3;
        const int row = (alignment - 1) / 3;
        const int width = place.right - place.left + 1;
        const int height = place.bottom - place.top + 1;
        if (column == 0) {
          EXPECT_NEAR(place.left, marginH, 1);
        } else if (column == 2) {
          EXPECT_NEAR(f.frame.width - 1 - place.right, marginH, 1);
        } else {
          EXPECT_NEAR(place.left, (f.frame.width - width) / 2, 2);
        }
        if (row == 0) {
          EXPECT_NEAR(f.frame.height - 1 - place.bottom, marginV, 1);
        } else if (row == 2) {
          EXPECT_NEAR(place.top, marginV, 1);
        } else {
          EXPECT_NEAR(place.top, (f.frame.height - height) / 2, 2);
        }
        EXPECT_EQ(place.left % 2, 0);
        EXPECT_EQ(place.top % 2, 0);
      }
    }
  }
}

// Lines of a left or right aligned entry keep to that side of the picture.
TEST(GenerationJob, LinesOfASideAlignedEntryKeepToThatSide) {
  TRenderSettings settings;
  settings.markup = TMarkupMode::Honour;
  for (const int alignment : {1, 2, 3}) {
    settings.alignment = alignment;
    const TPreparedSubtitle prepared = PrepareSubtitle("Short", "A much longer second line", settings);
    const TSubtitleLayout &layout = prepared.layout;
    SCOPED_TRACE(alignment);
    if (alignment == 1) {
      EXPECT_EQ(layout.line1Left, layout.line2Left);
    } else if (alignment == 3) {
      EXPECT_EQ(layout.line1Left + prepared.line1Width, layout.line2Left + prepared.line2Width);
    } else {
      EXPECT_GT(layout.line1Left, layout.line2Left);
      EXPECT_LT(layout.line1Left + prepared.line1Width, layout.line2Left + prepared.line2Width);
    }
  }
}

} // namespace
