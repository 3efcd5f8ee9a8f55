// A drop-down colour list: entries drawn as a swatch and a name, the closed box as the swatch.
#pragma once

#include <QColor>
#include <QComboBox>
#include <optional>
#include <string>

#include "core/colour/ColourConversions.h"

class TColorListBox : public QComboBox {
  Q_OBJECT
public:
  explicit TColorListBox(QWidget *parent = nullptr);

  // The chosen colour: set by picking an entry, or directly.
  TColor ColorValue() const { return m_colorValue; }
  void SetColorValue(TColor color) { m_colorValue = color; }
  // Appends an entry; a colour the box already holds adds nothing.
  void AddColor(TColor color, const std::string &name);
  // The colour of entry index (0-based).
  TColor ColorAt(int index) const;
  // The background of the selected entry in the open list; none uses the system highlight.
  void SetHiliteColor(std::optional<TColor> color) { m_hiliteColor = color; }
  std::optional<TColor> HiliteColor() const { return m_hiliteColor; }

  static QColor ToQColor(TColor color);
  // Opens the list wide enough for the names beside the swatches.
  void showPopup() override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  TColor m_colorValue = 0;
  std::optional<TColor> m_hiliteColor;
};
