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

#include <csignal>
#include <exception>

#include "core/common/StopRequest.h"
#include "core/job/GenerationJob.h"
#include "core/render/FramePictures.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/Subtitle.h"
#include "gui/ColorsWindow.h"

namespace {

// The job's reports, handed to the window's thread; the window outlives the job (it waits for it
// before it goes).
class TWindowJobSink : public IJobSink {
public:
  explicit TWindowJobSink(TForm1 *window) : m_window(window) {}
  // An entry was written: a stop asked for meanwhile ends the job here, and it removes its files.
  void Progress(int done, int total) override {
    ThrowIfStopRequested();
    QMetaObject::invokeMethod(
        m_window, [window = m_window, done, total] { window->ShowJobProgress(done, total); }, Qt::QueuedConnection);
  }
  void PictureDrawn(const TSubtitlePicture &picture) override {
    QMetaObject::invokeMethod(
        m_window, [window = m_window, picture] { window->ShowRenderedPicture(picture); }, Qt::QueuedConnection);
  }

private:
  TForm1 *m_window;
};

} // namespace

// What the job's thread leaves for the window.
struct TForm1::TJobRun {
  TJobRequest request;
  TJobOutcome outcome;
  std::exception_ptr error; // an unforeseen failure, shown with its place and reason
  bool stopped = false;     // the user stopped it; it removed what it had written
};

TJobRequest TForm1::BuildJobRequest() const {
  TJobRequest request;
  request.tracks.push_back({m_loadedSubtitle, m_openDialogSub.FileName(), m_vobSubLang});
  request.render = CurrentRenderSettings();
  request.render.isPal = m_isPal;
  request.frameRate = TFrameRate::FromThousandths(ComboBoxFps->currentText().toInt());
  const IColourChoice &colours = ColourChoice();
  request.colours =
      TFixedColourChoice(colours.Method(), colours.TextColor(), colours.AntialiasColor(), colours.OutlineColor());
  request.format = TOutputFormat::VobSub;
  return request;
}

void TForm1::Button2Click() {
  if (m_jobThread != nullptr) {
    StopJob(); // while a job runs the button is its Stop button
    return;
  }
  if (!m_subtitleReady || !m_loadedSubtitle) {
    Messages().ShowMessage(kPleaseLoadMessage);
    return;
  }
  auto run = std::make_shared<TJobRun>();
  run->request = BuildJobRequest();
  if (!FitsForJob(run->request)) {
    return;
  }
  SetJobControlsEnabled(false);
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
bool TForm1::FitsForJob(const TJobRequest &request) {
  const std::vector<TTooWideEntry> tooWide = FindTooWideEntries(*m_loadedSubtitle, request.render);
  if (tooWide.empty()) {
    return true;
  }
  const TTooWideEntry &first = tooWide.front();
  const SubtitleLine entry = m_loadedSubtitle->GetLine(first.entry);
  m_styleFits = false;
  TMessageDetail detail;
  detail.place = TErrorPlace::Entry(m_openDialogSub.FileName(), first.entry);
  detail.reason = TooWideReason(first.widths);
  detail.shortText = TooLongSmallerFontMessage(CutForMessage(entry.Text1), CutForMessage(entry.Text2));
  Messages().ShowPlacedMessage(TooLongSmallerFontMessage(entry.Text1, entry.Text2), detail);
  return false;
}

void TForm1::StopJob() {
  if (m_jobThread == nullptr) {
    return;
  }
  Button2->setEnabled(false);
  RequestStop(SIGINT);
}

void TForm1::StopJobAndWait() {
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

void TForm1::JobEnded(const TJobRun &run) {
  m_jobThread->deleteLater();
  m_jobThread = nullptr;
  ClearStopRequest();
  SetJobControlsEnabled(true);
  Guarded([this, &run] {
    if (run.stopped) {
      ProgressBar1->setValue(0);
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

void TForm1::WaitForJob() {
  if (m_jobThread != nullptr) {
    m_jobThread->wait();
  }
}

void TForm1::SetJobControlsEnabled(bool enabled) {
  // While a job runs, Generate is the button that stops it.
  Button2->setText(enabled ? QStringLiteral("Generate VobSub") : QStringLiteral("Stop"));
  Button2->setToolTip(enabled ? QString() : QStringLiteral("Stop the job at the next entry; it removes what it wrote"));
  Button2->setEnabled(true);
  for (QWidget *control : std::initializer_list<QWidget *>{
           Button1, ListBox1, ComboBoxFps, ComboBox4, ComboBox5, ComboBox6, ComboBox7, ComboBox8, offset, offset_or,
           ComboBoxOutlineWidth, BitBtnSetDefaultValues, BitBtnChangeImage, ButtonColors, CheckBoxHonourMarkup}) {
    control->setEnabled(enabled);
  }
}

std::string TForm1::FpsText() const {
  return ComboBoxFps->currentText().toStdString();
}

const IColourChoice &TForm1::ColourChoice() const {
  if (Form3 != nullptr) {
    return *Form3;
  }
  return m_startColours;
}

void TForm1::ShowJobProgress(int done, int total) {
  ProgressBar1->setRange(0, total);
  ProgressBar1->setValue(done);
}

// While the job draws, each subtitle shows on the all-white frame.
void TForm1::ShowRenderedPicture(const TSubtitlePicture &rendered) {
  preview->resize(kFrameWidth, FrameHeight(m_isPal));
  ShowFramePicture(WhiteFramePicture(m_isPal));
  ShowSubtitlePicture(rendered);
}
