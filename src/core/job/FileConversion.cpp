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

TLoadedDocument LoadFittedDocument(const std::string &file, const TRenderOptions &render, TOutputFormat format) {
  TLoadedDocument loaded;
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
    loaded.refusal = Refused(error.what(), detail);
    return loaded;
  }
  if (!said.m_said.empty()) {
    loaded.refusal = Refused(said.m_said.front(), inFile);
    return loaded;
  }
  if (read->Count() == 0) {
    loaded.refusal = Refused("The file holds no subtitle", inFile);
    return loaded;
  }
  loaded.settings = render.settings.ForDocument(read->Encoding().textEncoding, read->MarkupIsOwnFormat());
  std::shared_ptr<const TSubtitle> document = read;
  if (render.wrap) {
    document = WrapSubtitle(*read, loaded.settings);
  }
  if (const std::string tooMany = DocumentSizeRefusal(static_cast<std::size_t>(document->Count()), format);
      !tooMany.empty()) {
    loaded.refusal = Refused(tooMany, inFile);
    return loaded;
  }
  const std::vector<TTooWideEntry> tooWide = FindTooWideEntries(*document, loaded.settings);
  if (!tooWide.empty()) {
    const SubtitleLine entry = document->GetLine(tooWide.front().entry);
    const TTooWideMessage message = TooWideEntryMessage(
        *document, tooWide.front(), loaded.settings,
        TErrorPlace::Entry(file, tooWide.front().entry, EntryTimesText(entry.StartFrame, entry.EndFrame, render.Fps())),
        TooLongSmallerFontMessage);
    loaded.refusal = Refused(message.text, message.detail);
    return loaded;
  }
  loaded.document = std::move(document);
  return loaded;
}

TJobOutcome ConvertSubtitleFile(const std::string &file, const TRenderOptions &render, const TJobTarget &target,
                                const std::string &lang, const TFixedColourChoice &colours, IJobSink &sink) {
  TLoadedDocument loaded = LoadFittedDocument(file, render, target.format);
  if (!loaded.document) {
    return loaded.refusal;
  }
  TJobRequest request;
  request.tracks.push_back({loaded.document, file, lang});
  if (!target.stackFile.empty()) {
    TLoadedDocument second = LoadFittedDocument(target.stackFile, render, target.format);
    if (!second.document) {
      return second.refusal;
    }
    request.stacks.push_back({second.document, target.stackFile});
  }
  ApplyJobOptions(render, target, file, request);
  request.render = loaded.settings;
  request.colours = colours;
  return RunGenerationJob(request, sink);
}
