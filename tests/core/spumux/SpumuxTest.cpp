// The DVD-authoring writer: times, the script's text, the pictures' palette, and the job's
// files on success and on failure.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <filesystem>

#include "core/common/Errors.h"
#include "core/job/GenerationJob.h"
#include "core/render/BmpWriter.h"
#include "core/spumux/SpumuxWriter.h"
#include "core/subtitle/Subtitle.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(SpumuxTimes, HundredthsOfASecond) {
  EXPECT_EQ(SpumuxTime(0), "00:00:00.00");
  EXPECT_EQ(SpumuxTime(120), "00:00:01.20");
  EXPECT_EQ(SpumuxTime(6205), "00:01:02.05");
  EXPECT_EQ(SpumuxTime(360000LL * 123 + 1), "123:00:00.01");
}

// spumux shows a sub-picture for whole 1024/90000 s steps after its start, the nearest number of
// steps to what the script says; the end written is the latest whose steps end by the entry's end.
TEST(SpumuxTimes, EndsSurviveSpumuxRoundingToItsSteps) {
  const struct {
    std::int64_t start;    // hundredths
    std::int64_t endTicks; // 90 kHz
    std::int64_t end;      // hundredths written
  } cases[] = {
      {100, 270000, 299}, // 2.00 s is 175.8 steps: 176 end 3.0025 s; 1.99 s, 174.9 steps: 175 end 2.9911 s
      {120, 360000, 400}, // 2.80 s is 246.1 steps: 246 end 3.9991 s
      {100, 94500, 105},  // 0.05 s is 4.39 steps: 4 end 1.0455 s, before 1.05 s
      {100, 90900, 101},  // one hundredth at least, whatever the steps say
      {0, 899, 0},        // nothing to show: not past the end
  };
  for (const auto &c : cases) {
    EXPECT_EQ(SpumuxEndHundredths(c.start, c.endTicks), c.end) << c.start << " " << c.endTicks;
  }
}

TEST(SpumuxScript, OneSpuPerEntryWithEscapedPaths) {
  const std::vector<TSpumuxEntry> entries = {{"00:00:01.20", "00:00:04.00", "/films/a&b/film-pngs/0001.png", 204, 474},
                                             {"00:00:05.00", "00:00:06.00", "/films/\"q\"/0002.png", 260, 504}};
  EXPECT_EQ(SpumuxXml(entries, true),
            "<subpictures format=\"PAL\">\n"
            "  <stream>\n"
            "    <spu start=\"00:00:01.20\" end=\"00:00:04.00\" image=\"/films/a&amp;b/film-pngs/0001.png\" "
            "xoffset=\"204\" yoffset=\"474\"/>\n"
            "    <spu start=\"00:00:05.00\" end=\"00:00:06.00\" image=\"/films/&quot;q&quot;/0002.png\" "
            "xoffset=\"260\" yoffset=\"504\"/>\n"
            "  </stream>\n"
            "</subpictures>\n");
  EXPECT_EQ(SpumuxXml({}, false), "<subpictures format=\"NTSC\">\n  <stream>\n  </stream>\n</subpictures>\n");
}

TEST(SpumuxPictures, FourColoursWithATransparentBackground) {
  QImage key(4, 2, QImage::Format_Indexed8);
  key.setColorTable(KeyColourTable());
  key.fill(kIndexBackground);
  key.scanLine(0)[0] = kIndexText;
  key.scanLine(0)[1] = kIndexAntialias;
  key.scanLine(0)[2] = kIndexOutline;
  const QImage picture = SpumuxPicture(key, 0x00FFFF, 0x808080, 0x800000); // yellow, grey, navy
  qctest::TScratchDir dir;
  const std::string file = (dir.Path() / "p.png").string();
  ASSERT_TRUE(picture.save(QString::fromStdString(file), "PNG"));
  const QImage back(QString::fromStdString(file));
  EXPECT_EQ(back.format(), QImage::Format_Indexed8) << "an indexed PNG";
  EXPECT_EQ(back.colorCount(), 4);
  EXPECT_EQ(back.pixel(0, 0), qRgb(255, 255, 0));
  EXPECT_EQ(back.pixel(1, 0), qRgb(128, 128, 128));
  EXPECT_EQ(back.pixel(2, 0), qRgb(0, 0, 128));
  EXPECT_EQ(qAlpha(back.pixel(3, 0)), 0);
  EXPECT_EQ(qAlpha(back.pixel(0, 1)), 0);
}

std::vector<SubtitleLine> Entries() {
  return {{30, 100, "First line", "second line", ""},
          {150, 260, "Only one line", "", ""},
          {250, 300, "Overlapping", "", ""}};
}

// Reports nothing.
class TSilentSink : public IJobSink {
public:
  void Progress(int, int) override {}
};

TJobRequest SpumuxRequest(const fs::path &file, const std::string &base) {
  auto document = std::make_shared<TSubtitle>();
  for (const SubtitleLine &entry : Entries()) {
    document->AddLine(entry.StartFrame, entry.EndFrame, entry.Text1, entry.Text2, entry.Text3);
  }
  TJobRequest request;
  request.tracks.push_back({document, file.string(), "el"});
  request.format = TOutputFormat::Spumux;
  request.outputBase = base;
  return request;
}

TEST(SpumuxJob, WritesPicturesAndScriptAndShowsAnOverlapTogether) {
  qctest::TScratchDir dir;
  const std::string base = (dir.Path() / "out").string();
  TSilentSink sink;
  const TJobOutcome outcome = RunGenerationJob(SpumuxRequest(dir.Path() / "film.sub", base), sink);
  ASSERT_TRUE(outcome.IsDone());
  const std::string xml = qctest::ReadBytes(base + ".xml");
  EXPECT_NE(xml.find("start=\"00:00:01.20\" end=\"00:00:04.00\" image=\"" + base + "-pngs/0001.png\""),
            std::string::npos)
      << xml;
  // 4.00 s would come out of spumux as 4.0049 s, past the next start: 3.99 s becomes 3.9936 s.
  EXPECT_NE(xml.find("start=\"00:00:06.00\" end=\"00:00:09.99\" image=\"" + base + "-pngs/0002.png\""),
            std::string::npos)
      << "entry 2 alone until entry 3 starts\n"
      << xml;
  EXPECT_NE(xml.find("start=\"00:00:10.00\" end=\"00:00:10.40\" image=\"" + base + "-pngs/0003.png\""),
            std::string::npos)
      << "entries 2 and 3 together\n"
      << xml;
  EXPECT_NE(xml.find("start=\"00:00:10.40\" end=\"00:00:11.99\" image=\"" + base + "-pngs/0004.png\""),
            std::string::npos)
      << "entry 3 alone after entry 2 ends\n"
      << xml;
  // The picture of both holds entry 3's one line above entry 2's.
  const QImage both(QString::fromStdString(base + "-pngs/0003.png"));
  const QImage second(QString::fromStdString(base + "-pngs/0002.png"));
  const QImage third(QString::fromStdString(base + "-pngs/0004.png"));
  EXPECT_NEAR(both.height(), second.height() + third.height(), 1);
  std::vector<std::string> names;
  for (const auto &file : fs::directory_iterator(dir.Path())) {
    names.push_back(file.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"out-pngs", "out.xml"})) << "no scratch names left";
  for (const char *name : {"0001.png", "0002.png", "0003.png", "0004.png"}) {
    const QImage picture(QString::fromStdString(base + "-pngs/" + name));
    EXPECT_EQ(picture.colorCount(), 4) << name;
  }
  EXPECT_EQ(outcome.doneMessage, SpumuxDoneMessage(base + ".xml", base + "-pngs"));
}

// A stop asked for while the pictures are drawn leaves neither the script nor the picture folder.
TEST(SpumuxJob, AFailingPictureLeavesNothing) {
  qctest::TScratchDir dir;
  class TFailingSink : public IJobSink {
  public:
    void Progress(int done, int) override {
      if (done == 2) {
        throw TFileError("Cannot go on");
      }
    }
  } sink;
  EXPECT_THROW(RunGenerationJob(SpumuxRequest(dir.Path() / "film.sub", (dir.Path() / "out").string()), sink),
               TFileError);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

} // namespace
