// The About window TForm2: description, usage notes, credits, version, site, version check, donation.
#pragma once

#include <QLabel>
#include <QWidget>
#include <memory>
#include <string>

#include "core/common/MessageSink.h"
#include "core/update/UrlOpener.h"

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

class TForm2 : public QWidget {
  Q_OBJECT
public:
  // sink and opener default to message boxes and the desktop's browser; they must outlive the window.
  explicit TForm2(QWidget *parent = nullptr, IMessageSink *sink = nullptr, IUrlOpener *opener = nullptr);
  ~TForm2() override;

  // Opens the official site in the browser.
  void Button1Click();
  // One version check against the site host: CreateUpdater, CheckVersion with LabelVersion's text.
  void ButtonCheckVersionClick();
  // Opens the donation page in the browser.
  void ImageDonateClick();
  // Shows the window (or brings it to the front when already shown), without making it modal.
  void ShowForm();

  // Where the version check asks; the site host and port 80 unless changed (tests).
  void SetVersionServer(const std::string &host, int port);

  QLabel *Image1;
  QLabel *Label1;
  QLabel *LabelCredit;
  QLabel *Version;
  QLabel *LabelVersion;
  QPlainTextEdit *Memo1;
  QLabel *Label4;
  QLabel *Label6;
  QLabel *Label5;
  QPushButton *Button1;
  QPushButton *ButtonCheckVersion;
  TClickableImage *ImageDonate;

protected:
  // The title-bar close only hides the window.
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  std::unique_ptr<IMessageSink> m_ownSink;
  std::unique_ptr<IUrlOpener> m_ownOpener;
  IMessageSink *m_sink;
  IUrlOpener *m_opener;
  std::string m_versionHost;
  int m_versionPort;
};

// Puts lead + name on the button in the largest font, from its own size down to 9 pixels, in which
// the caption fits whole. Should it not fit even at 9 pixels, the middle of name gives way to an
// ellipsis and the whole caption becomes the button's tool tip.
void FitButtonCaption(QPushButton &button, const QString &lead, const QString &name);

// The program's one About window, created hidden at start by CreateForm2.
extern TForm2 *Form2;
// Creates Form2 (once; later calls return the same window). Pass the main window as parent.
TForm2 *CreateForm2(QWidget *mainWindow = nullptr);
