// A drop-down colour list: entries drawn as a swatch and a name, the closed box as the swatch.
#include "gui/ColorListBox.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kColorRole = Qt::UserRole;
constexpr int kSwatchWidth = 22;
constexpr int kEntryHeight = 16;

// Draws one entry of the open list: swatch, then name; the selected entry on the box's
// highlight colour when it has one.
class TColorEntryDelegate : public QStyledItemDelegate {
public:
  explicit TColorEntryDelegate(TColorListBox *box) : QStyledItemDelegate(box), m_box(box) {}

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    QColor background = option.palette.color(QPalette::Base);
    QColor foreground = option.palette.color(QPalette::Text);
    if (selected) {
      background = m_box->HiliteColor() ? TColorListBox::ToQColor(*m_box->HiliteColor())
                                        : option.palette.color(QPalette::Highlight);
      foreground = background.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
    }
    painter->fillRect(option.rect, background);
    const QRect swatch(option.rect.left() + 2, option.rect.top() + 2, kSwatchWidth, option.rect.height() - 4);
    painter->fillRect(swatch, TColorListBox::ToQColor(index.data(kColorRole).value<uint>()));
    painter->setPen(QColor(Qt::black));
    painter->drawRect(swatch.adjusted(0, 0, -1, -1));
    painter->setPen(foreground);
    const QRect textRect = option.rect.adjusted(kSwatchWidth + 6, 0, -2, 0);
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const int textWidth = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return {kSwatchWidth + 10 + textWidth, std::max(kEntryHeight, option.fontMetrics.height() + 2)};
  }

private:
  TColorListBox *m_box;
};

} // namespace

TColorListBox::TColorListBox(QWidget *parent) : QComboBox(parent) {
  setItemDelegate(new TColorEntryDelegate(this));
  setMaxVisibleItems(16);
  connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) {
      m_colorValue = ColorAt(index);
    }
  });
}

QColor TColorListBox::ToQColor(TColor color) {
  const RGBBytes bytes = ColorToRGBBytes(color);
  return {bytes.R, bytes.G, bytes.B};
}

void TColorListBox::AddColor(TColor color, const std::string &name) {
  if (findData(static_cast<uint>(color), kColorRole) >= 0) {
    return;
  }
  addItem(QString::fromStdString(name), static_cast<uint>(color));
}

TColor TColorListBox::ColorAt(int index) const {
  return static_cast<TColor>(itemData(index, kColorRole).toUInt());
}

void TColorListBox::paintEvent(QPaintEvent *) {
  // The closed box: the frame and arrow of the style, the chosen colour's swatch in the field.
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  const QRect swatch = field.adjusted(1, 2, -1, -2);
  painter.fillRect(swatch, ToQColor(m_colorValue));
  painter.setPen(QColor(Qt::black));
  painter.drawRect(swatch.adjusted(0, 0, -1, -1));
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = field;
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

void TColorListBox::showPopup() {
  // The list opens wide enough for the names beside the swatches.
  view()->setMinimumWidth(std::max(width(), view()->sizeHintForColumn(0) + 8));
  QComboBox::showPopup();
}
