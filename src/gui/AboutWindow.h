// The About window TAboutWindow: description, usage notes, credits, version, site, version check, donation.
#pragma once

#include <QLabel>
#include <QWidget>
#include <memory>
#include <string>

#include "core/common/MessageSink.h"
#include "core/update/UrlOpener.h"
#include "gui/ToolWindow.h"

class QCloseEvent;
class QPlainTextEdit;
class QPushButton;

// A picture that reports a click (the donate picture).
class TClickableImage : public QLabel {
  Q_OBJECT
public:
  using QLabel::QLabel;
signals:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
};

class TAboutWindow : public TToolWindow {
  Q_OBJECT
public:
  // sink and opener default to message boxes and the desktop's browser; they must outlive the window.
  explicit TAboutWindow(QWidget *parent = nullptr, IMessageSink *sink = nullptr, IUrlOpener *opener = nullptr);
  ~TAboutWindow() override;

  // Opens the official site in the browser.
  void OnSiteClicked();
  // Starts one version check against the site host on a thread of its own (the window stays
  // live); while it runs the button stops it, and nothing is shown of a stopped check.
  void OnCheckVersionClicked();
  bool VersionCheckRunning() const { return m_versionCheck != nullptr; }
  // Opens the donation page in the browser.
  void OnDonateClicked();
  // Shows the window (or brings it to the front when already shown), without making it modal.

  // Where the version check asks; the site host and port 80 unless changed (tests).
  void SetVersionServer(const std::string &host, int port);

  QLabel *m_programPicture;
  QLabel *m_description;
  QLabel *m_credit;
  QLabel *m_versionCaption;
  QLabel *m_versionLabel;
  QPlainTextEdit *m_usageNotes;
  QLabel *m_thanksCaption;
  QLabel *m_encoderCredit;
  QLabel *m_portCredit;
  QPushButton *m_siteButton;
  QPushButton *m_checkVersionButton;
  TClickableImage *m_donatePicture;

private:
  std::unique_ptr<IMessageSink> m_ownSink;
  std::unique_ptr<IUrlOpener> m_ownOpener;
  IMessageSink *m_sink;
  IUrlOpener *m_opener;
  std::string m_versionHost;
  int m_versionPort;
  struct TVersionCheck;
  std::unique_ptr<TVersionCheck> m_versionCheck;
  void VersionCheckEnded();

signals:
  // A version check has ended (also a stopped one) and its message was shown.
  void VersionCheckFinished();
};

// Puts lead + name on the button in the largest font, from its own size down to 9 pixels, in which
// the caption fits whole. Should it not fit even at 9 pixels, the middle of name gives way to an
// ellipsis and the whole caption becomes the button's tool tip.
void FitButtonCaption(QPushButton &button, const QString &lead, const QString &name);

// The program's one About window, created hidden at start by CreateAboutWindow.
extern TAboutWindow *g_aboutWindow;
// Creates g_aboutWindow (once; later calls return the same window). Pass the main window as parent.
TAboutWindow *CreateAboutWindow(QWidget *mainWindow = nullptr);
