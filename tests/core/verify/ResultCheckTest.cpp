// A conversion whose own result fails verify is refused before anything is put in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core/job/GenerationJob.h"
#include "core/subtitle/Subtitle.h"
#include "core/verify/ResultCheck.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class TQuietSink : public IJobSink {
public:
  void Progress(int, int) override {}
};

// Damage to one kind of written result: the stream cut short, the index without its size line,
// the BDN script cut in half.
void Damage(TWrittenResult &result) {
  switch (result.kind) {
  case TVerifiedKind::Sup:
    fs::resize_file(result.streamPath, fs::file_size(result.streamPath) - 1);
    break;
  case TVerifiedKind::VobSub: {
    std::string idx = qctest::ReadBytes(result.streamPath);
    idx.replace(idx.find("size:"), 5, "sise:");
    std::ofstream(result.streamPath, std::ios::binary | std::ios::trunc) << idx;
    break;
  }
  case TVerifiedKind::Bdn:
    result.scriptText.resize(result.scriptText.size() / 2);
    break;
  }
}

class TTampering {
public:
  TTampering() { SetResultTamperingForTests(Damage); }
  ~TTampering() { SetResultTamperingForTests({}); }
};

TEST(ResultCheck, AResultThatFailsItsOwnCheckIsRefusedAndNothingIsWritten) {
  for (const TOutputFormat format : {TOutputFormat::VobSub, TOutputFormat::Sup, TOutputFormat::Bdn}) {
    SCOPED_TRACE(static_cast<int>(format));
    qctest::TScratchDir dir;
    const fs::path input = dir.Write("film.srt", "");
    auto document = std::make_shared<TSubtitle>();
    document->AddLine(25, 75, "Hello", "World", "");
    document->AddLine(100, 162, "Second entry", "", "");
    TJobRequest request;
    request.tracks.push_back({document, input.string(), "en"});
    request.format = format;
    TQuietSink sink;
    {
      const TTampering tampering;
      const TJobOutcome refused = RunGenerationJob(request, sink);
      ASSERT_FALSE(refused.IsDone());
      ASSERT_EQ(refused.messages.size(), 1u);
      const std::string &text = refused.messages.front().text;
      EXPECT_NE(text.find("Nothing was written"), std::string::npos) << text;
      EXPECT_NE(text.find("fault of Quillcraft"), std::string::npos) << text;
      EXPECT_NE(text.find("please report it"), std::string::npos) << text;
      // Only the input is left: no result, no private name, no picture folder.
      EXPECT_EQ(qctest::NamesIn(dir.Path()), std::set<std::string>{"film.srt"});
    }
    const TJobOutcome done = RunGenerationJob(request, sink);
    EXPECT_TRUE(done.IsDone());
  }
}

} // namespace
