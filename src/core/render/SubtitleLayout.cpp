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
  const int x0 = MakeEven(HalfRoundedToEven(frameWidth - width));
  const int y0 = MakeEven(atTop ? bottomOffset : frameHeight - height - bottomOffset);
  return {x0, y0, x0 + width - 1, y0 + height - 1};
}

TDisplayRect KeepInsideFrame(const TDisplayRect &rect, int frameWidth, int frameHeight) {
  const int width = rect.right - rect.left + 1;
  const int height = rect.bottom - rect.top + 1;
  const int left = std::max(0, std::min(rect.left, frameWidth - width));
  const int top = std::max(0, std::min(rect.top, frameHeight - height));
  return {left, top, left + width - 1, top + height - 1};
}
