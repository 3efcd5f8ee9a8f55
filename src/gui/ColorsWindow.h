// The Colors window TForm3: the colour method and the text, antialias and outline colours.
#pragma once

#include <QWidget>

#include "core/colour/ColourModel.h"
#include "gui/ColorListBox.h"

class QCloseEvent;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TForm3 : public QWidget, public IColourChoice {
  Q_OBJECT
public:
  // A hidden tool window that stays on top; FormCreate has filled the lists.
  explicit TForm3(QWidget *parent = nullptr);

  // Fills the three boxes with the standard lists and selects White, Gray, Black.
  void FormCreate();
  // Runs when a method radio button becomes the chosen one: that method's lists and defaults.
  void RadioButtonPCDVD2Click();
  // Hides the window; the choice stays.
  void ButtonDoneClick();
  // Shows the window (or brings it to the front when already shown), without making it modal.
  void ShowForm();

  // What the generation job reads, at the moment it needs it.
  ColourMethod Method() const override;
  TColor TextColor() const override;
  TColor AntialiasColor() const override;
  TColor OutlineColor() const override;

  QGroupBox *GroupBox1;
  QLabel *Iwant;
  QRadioButton *RadioButtonPC;
  QLabel *Label1;
  QRadioButton *RadioButtonDVD;
  QLabel *Label2;
  QRadioButton *RadioButtonPCDVD1;
  QLabel *Label3;
  QRadioButton *RadioButtonPCDVD2;
  QLabel *Label4;
  QLabel *LabelTextColor;
  QLabel *LabelOutlineColor;
  QLabel *LabelOutline;
  TColorListBox *JvColorButtonText;
  TColorListBox *JvColorButtonAntialias;
  TColorListBox *JvColorButtonOutline;
  QPushButton *ButtonDone;

protected:
  // The title-bar close only hides the window.
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  void FillBox(TColorListBox *box, ColourMethod method, ColourRole role);
};

// The program's one Colors window, created hidden at start by CreateForm3.
extern TForm3 *Form3;
// Creates Form3 (once; later calls return the same window). Pass the main window as parent so
// the tool window stays with it and is destroyed with it.
TForm3 *CreateForm3(QWidget *mainWindow = nullptr);
