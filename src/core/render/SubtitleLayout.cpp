// Layout arithmetic of the subtitle picture.
#include "core/render/SubtitleLayout.h"

#include <algorithm>

int FrameHeight(bool isPal) {
  return isPal ? kPalFrameHeight : kNtscFrameHeight;
}

int MakeEven(int v) {
  return (v % 2 != 0) ? v + 1 : v;
}

int HalfRoundedToEven(int value) {
  // Floor division, then an exact half (odd value) goes to the even one of the two neighbours.
  int floorHalf = value >= 0 ? value / 2 : -((-value + 1) / 2);
  if (value % 2 != 0 && floorHalf % 2 != 0) {
    ++floorHalf;
  }
  return floorHalf;
}

TSubtitleLayout LayoutSubtitle(const TLineMetrics &line1, const TLineMetrics &line2, bool hasLine2, int lineGap,
                               int bottomOffset, bool isPal, bool atTop) {
  TSubtitleLayout layout;
  layout.pictureWidth = std::max(line1.width, line2.width) + 10;
  layout.pictureHeight = hasLine2 ? line1.height + lineGap + line2.height + 10 : line1.height + 10;
  layout.line1Left = HalfRoundedToEven(layout.pictureWidth - line1.width);
  layout.line2Left = HalfRoundedToEven(layout.pictureWidth - line2.width);
  layout.line2Top = line1.height + lineGap;
  layout.atTop = atTop;
  layout.displayRect =
      PlaceOnFrame(layout.pictureWidth, layout.pictureHeight, kFrameWidth, FrameHeight(isPal), bottomOffset, atTop);
  return layout;
}

TDisplayRect PlaceOnFrame(int width, int height, int frameWidth, int frameHeight, int bottomOffset, bool atTop) {
  return PlaceAligned(width, height, frameWidth, frameHeight, bottomOffset, 0, atTop ? 8 : 2);
}

TDisplayRect PlaceAligned(int width, int height, int frameWidth, int frameHeight, int marginV, int marginH,
                          int alignment) {
  const int column = (alignment - 1) % 3; // 0 left, 1 centre, 2 right
  const int row = (alignment - 1) / 3;    // 0 bottom, 1 middle, 2 top
  const int x = column == 0   ? marginH
                : column == 2 ? frameWidth - width - marginH
                              : HalfRoundedToEven(frameWidth - width);
  const int y = row == 2   ? marginV
                : row == 1 ? HalfRoundedToEven(frameHeight - height)
                           : frameHeight - height - marginV;
  const int x0 = MakeEven(x);
  const int y0 = MakeEven(y);
  return {x0, y0, x0 + width - 1, y0 + height - 1};
}

TSubtitleLayout LayoutAlignedSubtitle(const TLineMetrics &line1, const TLineMetrics &line2, bool hasLine2, int lineGap,
                                      int marginV, int marginH, int alignment, bool isPal) {
  TSubtitleLayout layout = LayoutSubtitle(line1, line2, hasLine2, lineGap, marginV, isPal, alignment >= 7);
  layout.alignment = alignment;
  const int column = (alignment - 1) % 3;
  // The widest line sits 5 pixels from either side; the others keep to the aligned one.
  if (column == 0) {
    layout.line1Left = 5;
    layout.line2Left = 5;
  } else if (column == 2) {
    layout.line1Left = layout.pictureWidth - line1.width - 5;
    layout.line2Left = layout.pictureWidth - line2.width - 5;
  }
  layout.displayRect = PlaceAligned(layout.pictureWidth, layout.pictureHeight, kFrameWidth, FrameHeight(isPal), marginV,
                                    marginH, alignment);
  return layout;
}

TDisplayRect KeepInsideFrame(const TDisplayRect &rect, int frameWidth, int frameHeight) {
  const int width = rect.right - rect.left + 1;
  const int height = rect.bottom - rect.top + 1;
  const int left = std::max(0, std::min(rect.left, frameWidth - width));
  const int top = std::max(0, std::min(rect.top, frameHeight - height));
  return {left, top, left + width - 1, top + height - 1};
}
