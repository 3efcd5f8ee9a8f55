// The main window TForm1: controls, program-wide state of the window, and its event handlers.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "core/colour/ColourModel.h"
#include "core/job/JobRequest.h"
#include "core/render/FitCheck.h"
#include "gui/OpenDialog.h"

class IMessageSink;
class TFactsMessageSink;
class TSettingsStore;
class TSubtitle;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QThread;
struct SubtitleLine;
struct TSubtitlePicture;

// What the window talks through; tests replace each part with a recorder.
struct TForm1Setup {
  IMessageSink *messages = nullptr; // the program's own messages; null: message boxes
  IFilePicker *files = nullptr;     // the three open dialogs; null: QFileDialog
  // The general error handler for an exception out of a handler; empty: the error box.
  std::function<void(const std::string &)> unforeseenError;
  TSettingsStore *settings = nullptr; // placement and control values; null: nothing kept
};

// The window is the fit check's host: it reads the settings from the controls and reports through
// it. A job gets a request built from the controls and runs on a thread of its own.
class TForm1 : public QWidget, public IFitCheckHost {
  Q_OBJECT

public:
  static constexpr int kClientWidth = 753;
  static constexpr int kClientHeight = 651;

  explicit TForm1(TForm1Setup setup = {}, QWidget *parent = nullptr);
  ~TForm1() override;

  // Handlers, named after control and event. Sender decides what some of them do, as the
  // button that asked (defaults button, Load button) or the list that asked (frame rate).
  void FormCreate(QObject *Sender);
  void FormActivate();
  void FormClose();
  void FormDestroy();
  void Button1Click(QObject *Sender);
  void Button2Click();
  void Button3Click();
  void ButtonColorsClick();
  void ComboBoxFpsChange();
  void ComboBox4Change();
  void BitBtnChangeImageClick();
  void offsetchange();
  void sizechange();
  void LoadPreviewBackground();
  // Loads file as the Load button does after its dialog (a file dropped on the window, or named
  // on the command line). Nothing while a job runs.
  void LoadFile(const std::string &file);
  // The first argument after the program's name, when there is one, is loaded.
  void LoadStartFile(const QStringList &arguments);

  // Window state shared with the core (fit check host) and the job's request.
  bool IsPal() const { return m_isPal; }
  std::string VobSubLang() const { return m_vobSubLang; }
  bool StyleFits() const override { return m_styleFits; }
  void SetStyleFits(bool fits) override { m_styleFits = fits; }
  bool SubtitleReady() const override { return m_subtitleReady; }
  void SetSubtitleReady(bool ready) override { m_subtitleReady = ready; }
  std::shared_ptr<const TSubtitle> LoadedSubtitle() const { return m_loadedSubtitle; }
  std::string LoadedFileName() const { return m_openDialogSub.FileName(); }
  void EmptyEntryList() override;
  IMessageSink &Messages() override;
  // The render settings as the controls show them now. A list without a selection (a stored
  // index beyond its end) stands for the default of its setting.
  TRenderSettings CurrentRenderSettings() const override;
  std::string FpsText() const;
  // The Colors window's choice; before that window exists, the start choice.
  const IColourChoice &ColourChoice() const;

  // The job of "Generate VobSub": the request as the controls stand, the job's reports on the
  // window's thread, and waiting for its end.
  TJobRequest BuildJobRequest() const;
  bool JobRunning() const { return m_jobThread != nullptr; }
  void WaitForJob();
  void ShowJobProgress(int done, int total);
  void ShowRenderedPicture(const TSubtitlePicture &rendered);

  TOpenDialog &OpenDialogsub() { return m_openDialogSub; }
  TOpenDialog &OpenDialogImagePAL() { return m_openDialogImagePal; }
  TOpenDialog &OpenDialogImageNTSC() { return m_openDialogImageNtsc; }

  // Controls, by their names in the window description.
  QLabel *Label4 = nullptr;
  QLabel *Label5 = nullptr;
  QLabel *preview = nullptr;
  QLabel *Label7 = nullptr;
  QLabel *Label11 = nullptr;
  QLabel *Label1 = nullptr;
  QLabel *Label12 = nullptr;
  QLabel *Label10 = nullptr;
  QLabel *LabelOffset = nullptr;
  QLabel *LabelOffset_or = nullptr;
  QLabel *LabelImageChangedPAL = nullptr;
  QLabel *LabelImageChangedNTSC = nullptr;
  QLabel *preview2 = nullptr;
  QLabel *LabelOutlineWidth = nullptr;
  QPushButton *Button1 = nullptr;
  QListWidget *ListBox1 = nullptr;
  QComboBox *ComboBoxFps = nullptr;
  QComboBox *ComboBox4 = nullptr;
  QComboBox *ComboBox5 = nullptr;
  QComboBox *ComboBox6 = nullptr;
  QComboBox *ComboBox7 = nullptr;
  QComboBox *ComboBox8 = nullptr;
  QSlider *offset = nullptr;
  QSlider *offset_or = nullptr;
  QPushButton *Button2 = nullptr;
  QProgressBar *ProgressBar1 = nullptr;
  QPushButton *Button3 = nullptr;
  QComboBox *ComboBoxOutlineWidth = nullptr;
  QPushButton *BitBtnSetDefaultValues = nullptr;
  QPushButton *BitBtnChangeImage = nullptr;
  QPushButton *ButtonColors = nullptr;
  // Checked: italic, bold and underline tags style their runs and {\an7..9} entries stand at the
  // top; unchecked: tags and brace codes are left out and entities read as their characters.
  QCheckBox *CheckBoxHonourMarkup = nullptr;

signals:
  // A job has ended and its messages were shown.
  void JobFinished();

protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  // Turns a mouse click on the entry list into one run of offsetchange.
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct TJobRun;
  void JobEnded(const TJobRun &run);
  void StopJob();        // asks the job to stop at its next entry
  void StopJobAndWait(); // the same, and waits until it has removed its files
  bool FitsForJob(const TJobRequest &request);
  void SetJobControlsEnabled(bool enabled);
  void BuildControls();   // MainWindowLayout.cpp
  void ConnectHandlers(); // MainWindowLayout.cpp
  void FillFontList();    // MainWindowLayout.cpp
  void Guarded(const std::function<void()> &handler);
  void ShowFramePicture(const QImage &picture);
  void ShowSubtitlePicture(const TSubtitlePicture &subtitle);
  void PreviewLines(const std::string &line1, const std::string &line2);
  void PreviewSample();
  void PreviewSelectedEntry();
  void CheckAllLines();
  void SaveSettings();
  IFilePicker &Files();
  QString EntryText(const std::string &bytes) const;
  QString EntryListText(const SubtitleLine &entry) const;
  bool OfferDeclaredFrameRate(const TSubtitle &document, double fps);
  void CompletePlace(TErrorPlace &place) const;
  IMessageSink &ShownMessages();          // the boxes (or the test's recorder), never held back
  IMessageSink *m_heldMessages = nullptr; // set while a load's fit check runs

  TForm1Setup m_setup;
  std::unique_ptr<IMessageSink> m_boxSink;
  std::unique_ptr<TFactsMessageSink> m_factsSink;
  std::unique_ptr<IFilePicker> m_dialogPicker;
  TFixedColourChoice m_startColours;
  TOpenDialog m_openDialogSub;
  TOpenDialog m_openDialogImagePal;
  TOpenDialog m_openDialogImageNtsc;

  std::shared_ptr<TSubtitle> m_loadedSubtitle;
  bool m_isPal = false;
  std::string m_vobSubLang;
  bool m_styleFits = false;
  bool m_subtitleReady = false;

  QThread *m_jobThread = nullptr; // the job running, if any

  bool m_listClickInProgress = false; // the left button is down on the entry list
  bool m_shownOnce = false;
  bool m_settingsSaved = false;
  bool m_destroyed = false;
};

inline constexpr const char *kJobStoppedMessage = "Stopped. Nothing was written.";
inline constexpr const char *kStopJobQuestion =
    "A VobSub pair is being generated.\rStop it (nothing of it is kept) and close the window?";

// The caption at rest and the two working captions.
inline constexpr const char *kCaptionAtRest = "Quillcraft By Corvane";
inline constexpr const char *kCaptionLoading = "Quillcraft By Corvane Loading Subtitle...";
inline constexpr const char *kCaptionChecking = "Quillcraft By Corvane Checking Subtitle Length...";
