// The main window as the generation job's host: "Generate VobSub", progress, pictures and the end.
#include "gui/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "core/job/GenerationJob.h"
#include "core/render/FramePictures.h"
#include "gui/ColorsWindow.h"

void TForm1::Button2Click() {
  RunGenerationJob(*this);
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

void TForm1::SetProgressRange(int minimum, int maximum) {
  ProgressBar1->setRange(minimum, maximum);
}

void TForm1::SetProgressPosition(int position) {
  ProgressBar1->setValue(position);
}

void TForm1::ProcessPendingEvents() {
  QApplication::processEvents();
}

// While the job renders, each subtitle shows on the all-white frame.
void TForm1::ShowRenderedPicture(const TSubtitlePicture &rendered) {
  preview->resize(kFrameWidth, FrameHeight(m_isPal));
  ShowFramePicture(WhiteFramePicture(m_isPal));
  ShowSubtitlePicture(rendered);
}

void TForm1::JobFinished() {
  EmptyEntryList();
  Button1->setEnabled(true);
}
