// A subtitle file read, fitted and converted as one input of convert.
#include "core/job/FileConversion.h"

#include <memory>

#include "core/common/Errors.h"
#include "core/common/FileReading.h"
#include "core/common/MessageSink.h"
#include "core/job/GenerationJob.h"
#include "core/job/JobPlan.h"
#include "core/render/FitCheck.h"
#include "core/render/LineWrap.h"
#include "core/subtitle/FrameTime.h"
#include "core/subtitle/Subtitle.h"

namespace {

// What the readers say while the file loads, kept for the outcome.
class TLoadMessages : public IMessageSink {
public:
  void ShowMessage(const std::string &text) override { m_said.push_back(text); }
  void ShowError(const std::string &caption, const std::string &text) override {
    m_said.push_back(caption + ": " + text);
  }
  bool AskYesNo(const std::string &text) override {
    m_said.push_back(text);
    return false;
  }
  std::vector<std::string> m_said;
};

TJobOutcome Refused(const std::string &text, const TMessageDetail &detail) {
  TJobOutcome outcome;
  outcome.kind = TJobOutcome::TKind::Refused;
  outcome.messages.push_back({text, detail});
  return outcome;
}

} // namespace

TJobOutcome ConvertSubtitleFile(const std::string &file, const TRenderOptions &render, const TJobTarget &target,
                                const std::string &lang, const TFixedColourChoice &colours, IJobSink &sink) {
  TMessageDetail inFile;
  inFile.place = TErrorPlace::File(file);
  TLoadMessages said;
  auto read = std::make_shared<TSubtitle>(&said);
  try {
    RefuseUnlessRegularFile(file, "subtitle file");
    read->SetKeepMarkup(render.settings.markup != TMarkupMode::Keep);
    read->LoadFromFile(file, true, render.Fps(), 0);
  } catch (const TQuillcraftError &error) {
    TMessageDetail detail;
    detail.place = error.Place().file.empty() ? inFile.place : error.Place();
    detail.reason = error.Reason();
    return Refused(error.what(), detail);
  }
  if (!said.m_said.empty()) {
    return Refused(said.m_said.front(), inFile);
  }
  if (read->Count() == 0) {
    return Refused("The file holds no subtitle", inFile);
  }
  const TRenderSettings settings =
      render.settings.ForDocument(read->Encoding().textEncoding, read->MarkupIsOwnFormat());
  std::shared_ptr<const TSubtitle> document = read;
  if (render.wrap) {
    document = WrapSubtitle(*read, settings);
  }
  if (const std::string tooMany = DocumentSizeRefusal(static_cast<std::size_t>(document->Count()), target.format);
      !tooMany.empty()) {
    return Refused(tooMany, inFile);
  }
  const std::vector<TTooWideEntry> tooWide = FindTooWideEntries(*document, settings);
  if (!tooWide.empty()) {
    const SubtitleLine entry = document->GetLine(tooWide.front().entry);
    const TTooWideMessage message = TooWideEntryMessage(
        *document, tooWide.front(), settings,
        TErrorPlace::Entry(file, tooWide.front().entry, EntryTimesText(entry.StartFrame, entry.EndFrame, render.Fps())),
        TooLongSmallerFontMessage);
    return Refused(message.text, message.detail);
  }
  TJobRequest request;
  request.tracks.push_back({document, file, lang});
  ApplyJobOptions(render, target, file, request);
  request.render = settings;
  request.colours = colours;
  return RunGenerationJob(request, sink);
}
