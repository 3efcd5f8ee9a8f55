// The Colors window TColoursWindow: the colour method and the text, antialias and outline colours.
#pragma once

#include "gui/ToolWindow.h"

#include "core/colour/ColourModel.h"
#include "gui/ColorListBox.h"

class QCloseEvent;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TColoursWindow : public TToolWindow, public IColourChoice {
  Q_OBJECT
public:
  // A hidden tool window that stays on top; FillLists has filled the lists.
  explicit TColoursWindow(QWidget *parent = nullptr);

  // Fills the three boxes with the standard lists and selects White, Gray, Black.
  void FillLists();
  // Runs when a method radio button becomes the chosen one: that method's lists and defaults.
  void OnMethodChanged();
  // Hides the window; the choice stays.
  void OnDoneClicked();
  // What the generation job reads, at the moment it needs it.
  ColourMethod Method() const override;
  TColor TextColor() const override;
  TColor AntialiasColor() const override;
  TColor OutlineColor() const override;

  QGroupBox *m_methodGroup;
  QLabel *m_methodQuestion;
  QRadioButton *m_pcButton;
  QLabel *m_pcNote;
  QRadioButton *m_dvdButton;
  QLabel *m_dvdNote;
  QRadioButton *m_twoPalettesButton;
  QLabel *m_twoPalettesNote;
  QRadioButton *m_safePaletteButton;
  QLabel *m_safePaletteNote;
  QLabel *m_textColourLabel;
  QLabel *m_antialiasColourLabel;
  QLabel *m_outlineColourLabel;
  TColorListBox *m_textColourList;
  TColorListBox *m_antialiasColourList;
  TColorListBox *m_outlineColourList;
  QPushButton *m_doneButton;

private:
  void FillBox(TColorListBox *box, ColourMethod method, ColourRole role);
};

// The program's one Colors window, created hidden at start by CreateColoursWindow.
extern TColoursWindow *g_coloursWindow;
// Creates g_coloursWindow (once; later calls return the same window). Pass the main window as parent so
// the tool window stays with it and is destroyed with it.
TColoursWindow *CreateColoursWindow(QWidget *mainWindow = nullptr);
