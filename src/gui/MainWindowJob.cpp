// The main window's "Generate VobSub": the request built from the controls, the job run on a
// thread of its own with the controls that would change it disabled, its progress and pictures
// shown as they come, and its outcome.
#include "gui/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "core/common/Errors.h"
#include "core/common/FileReading.h"
#include "core/common/FrameSize.h"
#include "core/common/MessageSink.h"
#include "core/common/StopRequest.h"
#include "core/job/FileConversion.h"
#include "core/job/GenerationJob.h"
#include "core/job/JobPlan.h"
#include "core/job/RequestOptions.h"
#include "core/render/FramePictures.h"
#include "core/render/LineWrap.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/LanguageCodes.h"
#include "core/subtitle/Subtitle.h"
#include "core/vobsub/SonToVobSub.h"
#include "gui/ColoursWindow.h"
#include "gui/OptionsWindow.h"

namespace {

// The job's reports, handed to the window's thread; the window outlives the job (it waits for it
// before it goes). A report waits for the window at most once: while one is on its way, later
// ones only update what it will show, so a fast job never queues more than the window can paint.
class TWindowJobSink : public IJobSink {
public:
  explicit TWindowJobSink(TMainWindow *window) : m_window(window), m_state(std::make_shared<TState>()) {}
  // An entry was written: a stop asked for meanwhile ends the job here, and it removes its files.
  void Progress(int done, int total) override {
    ThrowIfStopRequested();
    m_state->done = done;
    m_state->total = total;
    if (m_state->progressQueued.exchange(true)) {
      return;
    }
    QMetaObject::invokeMethod(
        m_window,
        [window = m_window, state = m_state] {
          state->progressQueued = false;
          window->ShowJobProgress(state->done, state->total);
        },
        Qt::QueuedConnection);
  }
  void PictureDrawn(const TSubtitlePicture &picture) override {
    {
      const std::lock_guard lock(m_state->mutex);
      m_state->picture = picture;
    }
    if (m_state->pictureQueued.exchange(true)) {
      return;
    }
    QMetaObject::invokeMethod(
        m_window,
        [window = m_window, state = m_state] {
          TSubtitlePicture latest;
          {
            const std::lock_guard lock(state->mutex);
            latest = std::move(state->picture);
            state->pictureQueued = false;
          }
          window->ShowRenderedPicture(latest);
        },
        Qt::QueuedConnection);
  }

private:
  // What the window is to show next; shared with the reports on their way.
  struct TState {
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<bool> progressQueued{false};
    std::mutex mutex;
    TSubtitlePicture picture;
    std::atomic<bool> pictureQueued{false};
  };
  TMainWindow *m_window;
  std::shared_ptr<TState> m_state;
};

// Keeps what a further track's load says, to be told with the track's file named.
class TTrackLoadMessages : public IMessageSink {
public:
  void ShowMessage(const std::string &text) override { Keep(text); }
  void ShowError(const std::string &caption, const std::string &text) override { Keep(caption + ": " + text); }
  bool AskYesNo(const std::string &text) override {
    Keep(text);
    return false;
  }
  const std::string &First() const { return m_first; }

private:
  void Keep(const std::string &text) {
    if (m_first.empty()) {
      m_first = text;
    }
  }
  std::string m_first;
};

} // namespace

// What the job's thread leaves for the window.
struct TMainWindow::TJobRun {
  TJobRequest request;
  TJobOutcome outcome;
  std::exception_ptr error; // an unforeseen failure, shown with its place and reason
  bool stopped = false;     // the user stopped it; it removed what it had written
};

std::vector<std::string> TMainWindow::JobWords(bool withOutput) const {
  std::vector<std::string> words = {"--fps", FpsText()};
  // A list without a selection (a stored index beyond its end) stands for its default: the
  // option is left out.
  const auto add = [&words](const char *name, const QComboBox *list) {
    if (!list->currentText().isEmpty()) {
      words.insert(words.end(), {name, list->currentText().toStdString()});
    }
  };
  add("--font", m_fontNameList);
  add("--size", m_fontSizeList);
  add("--charset", m_charsetList);
  add("--style", m_styleList);
  add("--outline", m_outlineWidthList);
  words.insert(words.end(), {"--offset", std::to_string(m_bottomOffsetBar->value()), "--line-gap",
                             std::to_string(m_lineGapBar->value())});
  const std::vector<std::string> chosen = m_optionChoices.Words();
  words.insert(words.end(), chosen.begin(), chosen.end());
  if (withOutput && m_optionsWindow != nullptr && !m_optionsWindow->OutputBase().empty()) {
    words.insert(words.end(), {"--out", m_optionsWindow->OutputBase()});
  }
  return words;
}

TJobRequest TMainWindow::BuildJobRequest() const {
  const TCommandOptions options(TOptionCommand::Convert, JobWords(true));
  TRenderOptions render = ParseRenderOptions(options);
  render.settings = CurrentRenderSettings();
  const TJobTarget target = ReadJobTarget(options, 1);
  TJobRequest request;
  request.tracks.push_back({m_loadedSubtitle, m_openDialogSub.FileName(), m_vobSubLang});
  if (!target.stackFile.empty()) {
    // The second language is read and fitted as convert reads it; a refusal says why.
    TLoadedDocument second = LoadFittedDocument(target.stackFile, render, target.format);
    if (!second.document) {
      const TJobMessage &refusal = second.refusal.messages.front();
      throw TFormatError(refusal.text, refusal.detail.place, refusal.detail.reason);
    }
    request.stacks.push_back({second.document, target.stackFile});
  }
  ApplyJobOptions(render, target, m_openDialogSub.FileName(), request);
  const IColourChoice &colours = ColourChoice();
  request.colours =
      TFixedColourChoice(colours.Method(), colours.TextColor(), colours.AntialiasColor(), colours.OutlineColor());
  return request;
}

// Each further track is read at the loaded file's frame rate in its own text encoding, re-flowed
// with the wrap option, and fitted on its own; a refusal names its file.
bool TMainWindow::AddExtraTracks(TJobRequest &request) {
  const std::vector<TExtraTrack> extra = m_optionsWindow->ExtraTracks();
  if (extra.empty()) {
    return true;
  }
  if (request.format != TOutputFormat::VobSub) {
    Messages().ShowMessage("Further languages go into a VobSub pair only; the chosen format writes one stream.\r"
                           "Remove the further tracks in More options, or choose the format vobsub.");
    return false;
  }
  if (extra.size() + 1 > kMaxSubpictureStreams) {
    Messages().ShowMessage("A VobSub pair holds at most " + std::to_string(kMaxSubpictureStreams) + " tracks, not " +
                           std::to_string(extra.size() + 1) + ".");
    return false;
  }
  const double fps = request.frameRate.ListFps();
  for (const TExtraTrack &track : extra) {
    TMessageDetail inTrack;
    inTrack.place = TErrorPlace::File(track.file);
    if (track.lang.size() != 2 ||
        !std::all_of(track.lang.begin(), track.lang.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
      inTrack.reason = "'" + track.lang + "' is given; write two lower-case letters: en, fr, el...";
      Messages().ShowPlacedMessage("The language code of a further track is not two lower-case letters.", inTrack);
      return false;
    }
    TTrackLoadMessages said;
    auto document = std::make_shared<TSubtitle>(&said);
    document->SetKeepMarkup(m_readWithMarkupKept);
    RefuseUnlessRegularFile(track.file, "subtitle file");
    document->LoadFromFile(track.file, true, fps, 0);
    if (!said.First().empty() || document->Count() == 0) {
      inTrack.reason = "a further track must hold subtitles";
      Messages().ShowPlacedMessage(said.First().empty() ? "The further track holds no subtitle." : said.First(),
                                   inTrack);
      return false;
    }
    const TRenderSettings settings =
        request.render.ForDocument(document->Encoding().textEncoding, document->MarkupIsOwnFormat());
    std::shared_ptr<const TSubtitle> taken = document;
    if (WrapChosen()) {
      taken = WrapSubtitle(*document, settings);
    }
    const std::vector<TTooWideEntry> tooWide = FindTooWideEntries(*taken, settings);
    if (!tooWide.empty()) {
      const SubtitleLine entry = taken->GetLine(tooWide.front().entry);
      const TTooWideMessage message = TooWideEntryMessage(
          *taken, tooWide.front(), settings,
          TErrorPlace::Entry(track.file, tooWide.front().entry, EntryTimesText(entry.StartFrame, entry.EndFrame, fps)),
          TooLongSmallerFontMessage);
      Messages().ShowPlacedMessage(message.text, message.detail);
      return false;
    }
    request.tracks.push_back({taken, track.file, track.lang});
  }
  return true;
}

void TMainWindow::OnGenerateClicked() {
  if (m_jobThread != nullptr) {
    StopJob(); // while a job runs the button is its Stop button
    return;
  }
  if (!m_subtitleReady || !m_loadedSubtitle) {
    Messages().ShowMessage(kPleaseLoadMessage);
    return;
  }
  auto run = std::make_shared<TJobRun>();
  try {
    run->request = BuildJobRequest();
  } catch (const TUsageError &error) {
    // Options that do not go together (16:9 on a Blu-ray frame of square pixels) or a value the
    // option does not take (a box colour that is no RRGGBB): said as the command line says it,
    // and nothing is written.
    Messages().ShowMessage(std::string("More options holds a choice that cannot be used:\r") + error.what());
    return;
  } catch (const TQuillcraftError &error) {
    // A file the options name (the second language) that cannot be read or fitted.
    TMessageDetail detail;
    detail.place = error.Place();
    detail.reason = error.Reason();
    Messages().ShowPlacedMessage(error.what(), detail);
    return;
  }
  if (!FitsForJob(run->request) || !AddExtraTracks(run->request)) {
    return;
  }
  SetJobControlsEnabled(false);
  m_jobFrame = TargetFrameOf(run->request);
  m_jobThread = QThread::create([this, run] {
    TWindowJobSink sink(this);
    try {
      run->outcome = RunGenerationJob(run->request, sink);
    } catch (const TStopRequested &) {
      run->stopped = true;
    } catch (...) {
      run->error = std::current_exception();
    }
  });
  connect(m_jobThread, &QThread::finished, this, [this, run] { JobEnded(*run); });
  m_jobThread->start();
}

// The document is checked again with the very settings the job will draw with: a style change or a
// load whose check failed since the last successful one must not reach the pictures.
bool TMainWindow::FitsForJob(const TJobRequest &request) {
  const std::vector<TTooWideEntry> tooWide = FindTooWideEntries(*m_loadedSubtitle, request.render);
  if (tooWide.empty()) {
    return true;
  }
  const TTooWideEntry &first = tooWide.front();
  m_styleFits = false;
  const TTooWideMessage message =
      TooWideEntryMessage(*m_loadedSubtitle, first, request.render,
                          TErrorPlace::Entry(m_openDialogSub.FileName(), first.entry), TooLongSmallerFontMessage);
  TMessageDetail detail = message.detail;
  if (const std::string advice = TooWideAdvice(); !advice.empty()) {
    detail.reason += "; " + advice;
  }
  Messages().ShowPlacedMessage(message.text, detail);
  return false;
}

void TMainWindow::StopJob() {
  if (m_jobThread == nullptr) {
    return;
  }
  m_generateButton->setEnabled(false);
  RequestStop(SIGINT);
}

void TMainWindow::StopJobAndWait() {
  if (m_jobThread == nullptr) {
    return;
  }
  RequestStop(SIGINT);
  m_jobThread->wait();
  // The window is going: the job's end is not reported any more.
  m_jobThread->disconnect(this);
  delete m_jobThread;
  m_jobThread = nullptr;
  ClearStopRequest();
  SetJobControlsEnabled(true);
}

void TMainWindow::JobEnded(const TJobRun &run) {
  m_jobThread->deleteLater();
  m_jobThread = nullptr;
  ClearStopRequest();
  SetJobControlsEnabled(true);
  Guarded([this, &run] {
    if (run.stopped) {
      m_progressBar->setValue(0);
      Messages().ShowMessage(kJobStoppedMessage);
      return;
    }
    if (run.error) {
      std::rethrow_exception(run.error);
    }
    ShowJobOutcome(run.outcome, Messages());
    if (run.outcome.IsDone()) {
      // After "All Done!": the entry list is emptied, ready for the next file.
      EmptyEntryList();
    }
  });
  emit JobFinished();
}

// What the queue's thread leaves for the window.
struct TMainWindow::TBatchRun {
  std::vector<std::string> files;
  TRenderOptions render;
  TJobTarget target;
  TFixedColourChoice colours;
  std::string lang; // for a file whose name carries no language code
  std::vector<std::string> notConverted;
  std::size_t started = 0;
  bool stopped = false;
  // Each file's turn: kWaiting until the queue starts it (kStarted) or the user takes it off the
  // queue first (kRemoved: skipped, counted nowhere).
  static constexpr int kWaiting = 0, kStarted = 1, kRemoved = 2;
  std::unique_ptr<std::atomic<int>[]> turns;
  std::atomic<std::size_t> removedCount = 0;
};

namespace {

// A refusal in one line, where it points and why: "film.srt: entry 3 (times): text: reason".
std::string RefusalState(const TJobOutcome &outcome) {
  if (outcome.messages.empty()) {
    return {};
  }
  const TJobMessage &message = outcome.messages.front();
  std::string text =
      PlacedText(message.detail.place, message.detail.shortText.empty() ? message.text : message.detail.shortText,
                 message.detail.reason);
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

std::string DoneState(const TJobOutcome &outcome) {
  std::string state;
  for (const std::string &result : outcome.results) {
    state += (state.empty() ? "" : " ") + std::filesystem::path(result).filename().string();
  }
  return state;
}

// Why no result can be written in folder, or nothing when one can: a scratch file of our own is
// made there and removed again, which finds a read-only disk, a folder of another user and an
// access list alike. A folder still to be made is judged by the nearest one that is there.
std::optional<std::string> FolderWriteProblem(const std::string &folder) {
  namespace fs = std::filesystem;
  fs::path there = folder;
  std::error_code error;
  while (!there.empty() && !fs::exists(fs::symlink_status(there, error)) && there.has_parent_path() &&
         there.parent_path() != there) {
    there = there.parent_path();
  }
  if (!fs::is_directory(there, error)) {
    return there.string() + " is not a folder";
  }
  const fs::path probe = there / (".quillcraft-write-check-" + std::to_string(::getpid()));
  const int file = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file < 0) {
    return "no file can be made in " + there.string() + ": " + std::strerror(errno);
  }
  ::close(file);
  ::unlink(probe.c_str());
  return std::nullopt;
}

} // namespace

void TMainWindow::ConvertFiles(const std::vector<std::string> &files) {
  if (m_jobThread != nullptr || files.empty()) {
    return;
  }
  std::vector<std::string> words = JobWords(false);
  // Each result named after its file, beside it or in the folder chosen for them all.
  if (m_optionsWindow->BatchFolder().empty()) {
    words.push_back("--name-after-input");
  } else {
    words.push_back("--out-dir");
    words.push_back(m_optionsWindow->BatchFolder());
  }
  const TCommandOptions options(TOptionCommand::Convert, words);
  auto run = std::make_shared<TBatchRun>();
  run->files = files;
  try {
    run->render = ParseRenderOptions(options);
    run->target = ReadJobTarget(options, files.size());
  } catch (const TUsageError &error) {
    Messages().ShowMessage(std::string("More options holds a choice that cannot be used:\r") + error.what());
    return;
  }
  run->render.settings.isPal = m_isPal;
  const IColourChoice &colours = ColourChoice();
  run->colours =
      TFixedColourChoice(colours.Method(), colours.TextColor(), colours.AntialiasColor(), colours.OutlineColor());
  run->lang = m_vobSubLang;
  // Two files that would give results of the same name are refused before any work.
  std::map<std::string, std::string> byResult;
  for (const std::string &file : files) {
    const auto [it, added] = byResult.emplace(JobResultBase(run->target, file), file);
    if (!added) {
      Messages().ShowMessage(it->second + " and " + file + " would both be converted to " + it->first +
                             ".*\rRename one of them or convert them one at a time.");
      return;
    }
  }
  // A folder the results cannot go into is said before any file is started.
  std::vector<std::string> folders;
  if (!m_optionsWindow->BatchFolder().empty()) {
    folders.push_back(m_optionsWindow->BatchFolder());
  } else {
    for (const std::string &file : files) {
      const std::string folder = std::filesystem::path(file).parent_path().string();
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
        folders.push_back(folder.empty() ? "." : folder);
      }
    }
  }
  for (const std::string &folder : folders) {
    if (const std::optional<std::string> problem = FolderWriteProblem(folder)) {
      Messages().ShowMessage("The results cannot be written in " + folder + ": " + *problem +
                             ".\rNo file was converted. Choose another folder with \"Results in...\" in More "
                             "options, or make this one writable, and start again.");
      return;
    }
  }
  TJobRequest frameOf;
  ApplyJobOptions(run->render, run->target, files.front(), frameOf);
  m_jobFrame = TargetFrameOf(frameOf);
  run->turns = std::make_unique<std::atomic<int>[]>(files.size());
  m_batchRun = run;
  TQueueView &queue = m_optionsWindow->Queue();
  queue.Show(files, m_optionsWindow->BatchFolder());
  m_optionsWindow->ShowQueuePage();
  m_optionsWindow->BringToFront();
  SetJobControlsEnabled(false);
  m_jobThread = QThread::create([this, run] {
    TWindowJobSink sink(this);
    const auto show = [this](int row, TQueueState state, std::string details, std::vector<std::string> results = {}) {
      QMetaObject::invokeMethod(
          this,
          [this, row, state, details, results] { m_optionsWindow->Queue().SetState(row, state, details, results); },
          Qt::QueuedConnection);
    };
    for (; run->started < run->files.size() && !run->stopped; ++run->started) {
      const std::string &file = run->files[run->started];
      const int row = static_cast<int>(run->started);
      int waiting = TBatchRun::kWaiting;
      if (!run->turns[row].compare_exchange_strong(waiting, TBatchRun::kStarted)) {
        continue;
      }
      show(row, TQueueState::Converting, {});
      std::string lang = run->lang;
      if (const std::optional<TNamedLanguage> named =
              LanguageOfFileName(std::filesystem::path(file).filename().string())) {
        lang = named->code;
      }
      try {
        ThrowIfStopRequested();
        const TJobOutcome outcome = ConvertSubtitleFile(file, run->render, run->target, lang, run->colours, sink);
        if (outcome.IsDone()) {
          show(row, TQueueState::Done, DoneState(outcome), outcome.results);
        } else {
          show(row, TQueueState::Refused, RefusalState(outcome));
          run->notConverted.push_back(file);
        }
      } catch (const TStopRequested &) {
        run->stopped = true;
        show(row, TQueueState::Stopped, "what it had written was removed");
        run->notConverted.push_back(file);
      } catch (const std::exception &error) {
        std::string text = error.what();
        std::replace(text.begin(), text.end(), '\r', ' ');
        show(row, TQueueState::Refused, text);
        run->notConverted.push_back(file);
      }
    }
    for (std::size_t later = run->started; later < run->files.size(); ++later) {
      if (run->turns[later] != TBatchRun::kRemoved) {
        show(static_cast<int>(later), TQueueState::Stopped, "before it started");
        run->notConverted.push_back(run->files[later]);
      }
    }
  });
  connect(m_jobThread, &QThread::finished, this, [this, run] { BatchEnded(*run); });
  m_jobThread->start();
}

void TMainWindow::TakeOffQueue(int row) {
  int waiting = TBatchRun::kWaiting;
  if (m_batchRun && row >= 0 && static_cast<std::size_t>(row) < m_batchRun->files.size() &&
      m_batchRun->turns[row].compare_exchange_strong(waiting, TBatchRun::kRemoved)) {
    ++m_batchRun->removedCount;
    m_optionsWindow->Queue().SetState(row, TQueueState::Removed, {});
  }
}

void TMainWindow::BatchEnded(const TBatchRun &run) {
  m_jobThread->deleteLater();
  m_jobThread = nullptr;
  m_batchRun.reset();
  ClearStopRequest();
  SetJobControlsEnabled(true);
  m_progressBar->setValue(0);
  const std::size_t queued = run.files.size() - run.removedCount;
  const std::size_t converted = queued - run.notConverted.size();
  std::string summary = (run.stopped ? "Stopped. " : "") + std::to_string(converted) + " of " + std::to_string(queued) +
                        " files converted.";
  if (!run.notConverted.empty()) {
    summary += "\rNot converted:";
    for (const std::string &file : run.notConverted) {
      summary += "\r" + file;
    }
    summary += "\rMore options lists each file's state.";
  }
  Guarded([this, &summary] { Messages().ShowMessage(summary); });
  emit JobFinished();
}

void TMainWindow::WaitForJob() {
  if (m_jobThread != nullptr) {
    m_jobThread->wait();
  }
}

QString TMainWindow::GenerateCaption() const {
  const std::string format = m_optionChoices.Value("--format");
  if (format == "sup") {
    return QStringLiteral("&Generate Blu-ray stream");
  }
  if (format == "spumux") {
    return QStringLiteral("&Generate spumux script");
  }
  if (format == "bdn") {
    return QStringLiteral("&Generate BDN script");
  }
  return QStringLiteral("&Generate VobSub");
}

void TMainWindow::ShowChosenFormat() {
  if (m_jobThread == nullptr) {
    m_generateButton->setText(GenerateCaption());
  }
  const std::string format = m_optionChoices.Value("--format");
  m_languageLabel->setText(format == "sup" || format == "bdn" ? QStringLiteral("&Blu-ray Lang ")
                           : format == "spumux"               ? QStringLiteral("&DVD Lang ")
                                                              : QStringLiteral("&VobSub Lang "));
}

void TMainWindow::SetJobControlsEnabled(bool enabled) {
  if (!enabled) {
    m_progressBar->setValue(0); // the job before's bar goes as this one starts
  }
  // While a job runs, Generate is the button that stops it.
  m_generateButton->setText(enabled ? GenerateCaption() : QStringLiteral("&Stop"));
  m_generateButton->setToolTip(enabled ? QString()
                                       : QStringLiteral("Stop the job at the next entry; it removes what it wrote"));
  m_generateButton->setEnabled(true);
  for (QWidget *control : std::initializer_list<QWidget *>{
           m_loadButton, m_entryList, m_frameRateList, m_languageList, m_fontNameList, m_fontSizeList, m_charsetList,
           m_styleList, m_bottomOffsetBar, m_lineGapBar, m_outlineWidthList, m_defaultsButton, m_changeImagesButton,
           m_coloursButton, m_honourTagsBox, m_moreOptionsButton}) {
    control->setEnabled(enabled);
  }
  EnableStyleControls(enabled);
  m_optionsWindow->SetChoicesEnabled(enabled);
}

void TMainWindow::EnableStyleControls(bool jobControlsEnabled) {
  const bool script = m_loadedSubtitle && m_loadedSubtitle->AssScript();
  const bool enabled = jobControlsEnabled && !script;
  for (QComboBox *list : {m_fontNameList, m_fontSizeList, m_styleList, m_outlineWidthList}) {
    list->setEnabled(enabled);
    list->setToolTip(script ? QStringLiteral("The script's own styles draw its text") : QString());
  }
}

std::string TMainWindow::FpsText() const {
  return m_frameRateList->currentText().toStdString();
}

const IColourChoice &TMainWindow::ColourChoice() const {
  if (g_coloursWindow != nullptr) {
    return *g_coloursWindow;
  }
  return m_startColours;
}

void TMainWindow::ShowJobProgress(int done, int total) {
  m_progressBar->setRange(0, total);
  m_progressBar->setValue(done);
  if (m_batchRun) {
    m_optionsWindow->Queue().SetProgress(done, total);
  }
}

// While the job draws, each subtitle shows on the all-white frame (a Blu-ray one scaled into it).
void TMainWindow::ShowRenderedPicture(const TSubtitlePicture &rendered) {
  ShowFramePicture(WhiteFramePicture(m_isPal));
  if (m_jobFrame.width != kFrameWidth || m_jobFrame.height != FrameHeight(m_isPal)) {
    ShowPictureOfFrame(rendered.picture, rendered.displayRect, m_jobFrame);
    return;
  }
  ShowSubtitlePicture(rendered);
}
