// The main window TMainWindow: controls, program-wide state of the window, and its event handlers.
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ass/AssPictures.h"
#include "core/colour/ColourModel.h"
#include "core/job/JobRequest.h"
#include "core/render/FitCheck.h"
#include "gui/OpenDialog.h"
#include "gui/OptionChoices.h"
#include "gui/SettingsStore.h"

class IMessageSink;
class TFactsMessageSink;
class TSettingsStore;
class TSubtitle;
class TOptionsWindow;
struct SubtitleLine;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QThread;
struct SubtitleLine;
struct TSubtitlePicture;

// What the window talks through; tests replace each part with a recorder.
struct TMainWindowSetup {
  IMessageSink *messages = nullptr; // the program's own messages; null: message boxes
  IFilePicker *files = nullptr;     // the three open dialogs; null: QFileDialog
  // The general error handler for an exception out of a handler; empty: the error box.
  std::function<void(const std::string &)> unforeseenError;
  TSettingsStore *settings = nullptr; // placement and control values; null: nothing kept
};

// The window is the fit check's host: it reads the settings from the controls and reports through
// it. A job gets a request built from the controls and runs on a thread of its own.
class TMainWindow : public QWidget, public IFitCheckHost {
  Q_OBJECT

public:
  // The designed size, the size at the first start; the window may grow or shrink to its minimum,
  // where the right half of the controls goes below the left half and the preview shrinks.
  static constexpr int kClientWidth = 753;
  static constexpr int kClientHeight = 651;
  static constexpr int kMinimumWidth = 460;
  static constexpr int kMinimumHeight = 330;

  explicit TMainWindow(TMainWindowSetup setup = {}, QWidget *parent = nullptr);
  ~TMainWindow() override;

  // The start values of every control and the sample preview; alsoPictures also forgets the
  // chosen frame pictures (the "Set Default Values" button).
  void ResetToDefaults(bool alsoPictures);
  // Reads the subtitle file again (askForFile false: the file loaded before, as after a change of
  // frame rate) or after the Load dialog, lists its entries and checks them.
  void LoadSubtitle(bool askForFile);
  // Handlers of the controls and of the window's activation.
  void OnActivated();
  void OnGenerateClicked();
  void OnAboutClicked();
  void OnColoursClicked();
  void OnFrameRateChanged();
  void OnLanguageChanged();
  void OnChangeImagesClicked();
  void OnMoreOptionsClicked();
  // A choice of the options window changed: the file is read again when the choice changes how
  // it is read, else the preview and the fit check follow.
  void OnOptionsChanged();
  void OnPositionChanged();
  void OnStyleChanged();
  void LoadPreviewBackground();
  // Loads file as the Load button does after its dialog (a file dropped on the window, or named
  // on the command line). Nothing while a job runs.
  void LoadFile(const std::string &file);
  // The files loaded last, the latest first, as a menu whose entries load them again (a file no
  // longer there is said so and taken off the list). Rebuilt at each call.
  QMenu *RecentFilesMenu();
  const std::vector<std::string> &RecentFiles() const { return m_recentFiles; }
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
  // Wrap, while it is off: it breaks a line too wide in two.
  std::string TooWideAdvice() const override;
  std::string FpsText() const;
  // The Colors window's choice; before that window exists, the start choice.
  const IColourChoice &ColourChoice() const;

  // The convert options as the controls and the options window stand, in the command line's words
  // ("--fps 25000 --font Arial ... --format sup"): the request is read from them as the command
  // line reads its own. withOutput adds --out for the result's name the options window holds.
  std::vector<std::string> JobWords(bool withOutput) const;
  TOptionChoices &OptionChoices() { return m_optionChoices; }
  TOptionsWindow &OptionsWindow() { return *m_optionsWindow; }

  // The job of "Generate VobSub": the request as the controls stand, the job's reports on the
  // window's thread, and waiting for its end.
  TJobRequest BuildJobRequest() const;
  // Generate's caption for the chosen format ("&Generate Blu-ray stream").
  QString GenerateCaption() const;
  // The button and the language's label say which format is chosen.
  void ShowChosenFormat();
  // The language list set to the code a loaded file's name carries, as everywhere else.
  void TakeLanguageOfFileName(const std::string &file);
  bool JobRunning() const { return m_jobThread != nullptr; }
  // Converts the files one after the other on the job's thread with the choices now made, each
  // one's results named after it beside it; the options window shows each file's state (done,
  // refused with the reason, stopped) and one message sums up at the end. Stop ends the queue
  // after the current file's clean-up. Nothing while a job runs.
  void ConvertFiles(const std::vector<std::string> &files);
  void WaitForJob();
  void ShowJobProgress(int done, int total);
  void ShowRenderedPicture(const TSubtitlePicture &rendered);

  TOpenDialog &OpenDialogsub() { return m_openDialogSub; }
  TOpenDialog &OpenDialogImagePAL() { return m_openDialogImagePal; }
  TOpenDialog &OpenDialogImageNTSC() { return m_openDialogImageNtsc; }

  // Controls, by their names in the window description.
  QLabel *m_frameRateLabel = nullptr;
  QLabel *m_languageLabel = nullptr;
  QLabel *m_framePreview = nullptr;
  QLabel *m_fontNameLabel = nullptr;
  QLabel *m_fontSizeLabel = nullptr;
  QLabel *m_charsetLabel = nullptr;
  QLabel *m_styleLabel = nullptr;
  QLabel *m_offsetsLabel = nullptr;
  QLabel *m_bottomOffsetValue = nullptr;
  QLabel *m_lineGapValue = nullptr;
  QLabel *m_palPicturePath = nullptr;
  QLabel *m_ntscPicturePath = nullptr;
  QLabel *m_subtitlePreview = nullptr;
  QLabel *m_outlineWidthLabel = nullptr;
  QPushButton *m_loadButton = nullptr;
  QListWidget *m_entryList = nullptr;
  QComboBox *m_frameRateList = nullptr;
  QComboBox *m_languageList = nullptr;
  QComboBox *m_fontNameList = nullptr;
  QComboBox *m_fontSizeList = nullptr;
  QComboBox *m_charsetList = nullptr;
  QComboBox *m_styleList = nullptr;
  QSlider *m_bottomOffsetBar = nullptr;
  QSlider *m_lineGapBar = nullptr;
  QPushButton *m_generateButton = nullptr;
  QProgressBar *m_progressBar = nullptr;
  QPushButton *m_aboutButton = nullptr;
  QComboBox *m_outlineWidthList = nullptr;
  QPushButton *m_defaultsButton = nullptr;
  QPushButton *m_changeImagesButton = nullptr;
  QPushButton *m_coloursButton = nullptr;
  QPushButton *m_moreOptionsButton = nullptr;
  // Checked: italic, bold and underline tags style their runs and {\an7..9} entries stand at the
  // top; unchecked: tags and brace codes are left out and entities read as their characters.
  QCheckBox *m_honourTagsBox = nullptr;

signals:
  // A job (or a queue of several files) has ended and its messages were shown.
  void JobFinished();

protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  // Turns a mouse click on the entry list into one run of OnPositionChanged.
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct TJobRun;
  void JobEnded(const TJobRun &run);
  struct TBatchRun;
  void BatchEnded(const TBatchRun &run);
  std::shared_ptr<TBatchRun> m_batchRun; // the queue running, if any
  void TakeOffQueue(int row);            // a waiting file skipped when its turn comes
  void WaitForJobToEnd();                // the window goes: a job still running ends first
  void StopJob();                        // asks the job to stop at its next entry
  void StopJobAndWait();                 // the same, and waits until it has removed its files
  bool FitsForJob(const TJobRequest &request);
  bool AddExtraTracks(TJobRequest &request); // false: refused, and said why
  void SetJobControlsEnabled(bool enabled);
  // The font, size, style and outline lists: off while a job runs, and for a script, whose own
  // styles draw its text.
  void EnableStyleControls(bool jobControlsEnabled);
  void BuildControls();   // MainWindowLayout.cpp
  void ConnectHandlers(); // MainWindowLayout.cpp
  void FillFontList();    // MainWindowLayout.cpp
  void Guarded(const std::function<void()> &handler);
  void ShowFramePicture(const QImage &picture);
  void LayoutControls(); // MainWindowLayout.cpp: places for the window's size
  void LayoutPreview();  // MainWindowLayout.cpp: the frame and subtitle pictures at the preview's scale
  std::vector<TControlKey> ControlKeys() const;
  void ShowSubtitlePicture(const TSubtitlePicture &subtitle);
  // withBackground false: the frame picture stays as it is (before the first activation loads it).
  void PreviewLines(const std::string &line1, const std::string &line2, bool withBackground = true);
  void ShowBluRayPicture(const std::string &line1, const std::string &line2, const TRenderSettings &settings,
                         const TSupFrame &frame);
  // A picture drawn for a frame of another size, shown scaled into the preview's DVD frame.
  void ShowPictureOfFrame(const QImage &picture, const TDisplayRect &place, const TSupFrame &frame);
  TSupFrame m_jobFrame; // the frame the running job draws on
  void PreviewSample();
  void PreviewSelectedEntry();
  void PreviewScriptEntry(const SubtitleLine &entry);
  void CheckAllLines();
  void SaveSettings();
  IFilePicker &Files();
  QString EntryText(const std::string &bytes) const;
  QString EntryListText(const SubtitleLine &entry) const;
  bool OfferDeclaredFrameRate(const TSubtitle &document, double fps);
  void CompletePlace(TErrorPlace &place) const;
  IMessageSink &ShownMessages();          // the boxes (or the test's recorder), never held back
  IMessageSink *m_heldMessages = nullptr; // set while a load's fit check runs

  TMainWindowSetup m_setup;
  std::unique_ptr<IMessageSink> m_boxSink;
  std::unique_ptr<TFactsMessageSink> m_factsSink;
  std::unique_ptr<IFilePicker> m_dialogPicker;
  TFixedColourChoice m_startColours;
  TOpenDialog m_openDialogSub;
  TOpenDialog m_openDialogImagePal;
  TOpenDialog m_openDialogImageNtsc;

  // The document as read; the one listed, previewed, checked and converted is m_loadedSubtitle,
  // the same one or, with the wrap option, its re-flowed copy.
  std::shared_ptr<TSubtitle> m_readSubtitle;
  std::shared_ptr<TSubtitle> m_loadedSubtitle;
  void TakeReadSubtitle(); // m_loadedSubtitle made from m_readSubtitle for the current choices
  // The entry list's rows show m_loadedSubtitle's entries: start time and text, times and whole
  // text in the tool tip.
  void ShowEntryTexts(double fps);
  bool WrapChosen() const { return !m_optionChoices.Value("--wrap").empty(); }
  TOptionChoices m_optionChoices;
  TOptionsWindow *m_optionsWindow = nullptr;
  bool m_readWithMarkupKept = true; // how m_readSubtitle was read (markup mode other than keep)
  bool m_isPal = false;
  std::string m_vobSubLang;
  bool m_styleFits = false;
  bool m_subtitleReady = false;

  QThread *m_jobThread = nullptr; // the job running, if any

  // The preview: the pictures as drawn, shown at m_previewScale (1 at the designed size).
  QImage m_framePicture;
  QImage m_subtitlePicture;
  QPoint m_subtitlePlace; // in frame pixels
  // libass ready with the loaded script on the preview's frame, kept between previews (setting
  // it up reads the fonts); remade when the script or the frame changes.
  struct TScriptPreview {
    const TSubtitle *script = nullptr;
    int frameHeight = 0;
    bool widescreen = false;
    std::unique_ptr<TAssScriptPictures> pictures;
  } m_scriptPreview;
  double m_previewScale = 1.0;
  std::vector<std::pair<QWidget *, QRect>> m_designedPlaces;

  std::vector<std::string> m_recentFiles;
  QMenu *m_recentMenu = nullptr;
  void RememberRecentFile(const std::string &file);
  void OpenRecentFile(const std::string &file);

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
