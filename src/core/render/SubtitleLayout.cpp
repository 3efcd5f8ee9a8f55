// Layout arithmetic of the subtitle picture.
#include "core/render/SubtitleLayout.h"

#include <algorithm>
#include <cmath>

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

TDisplayRect PlaceLayout(const TSubtitleLayout &layout, int frameWidth, int frameHeight, int marginV, int marginH) {
  const int width = layout.pictureWidth;
  const int height = layout.pictureHeight;
  const TCuePlace &cue = layout.cue;
  if (!cue.set) {
    return PlaceAligned(width, height, frameWidth, frameHeight, marginV, marginH, layout.alignment);
  }
  const int column = (layout.alignment - 1) % 3;
  const double anchor = cue.x * frameWidth / 100;
  const int x = column == 0   ? static_cast<int>(std::lround(anchor))
                : column == 2 ? static_cast<int>(std::lround(anchor)) - width
                              : HalfRoundedToEven(static_cast<int>(std::lround(2 * anchor)) - width);
  // One line's height: from the top of line 1 to the top of line 2.
  const int step = layout.line2Top - layout.line1Top;
  int y = frameHeight - height - marginV;
  if (cue.line == TCuePlace::TLine::Number) {
    y = cue.lineValue >= 0 ? marginV + static_cast<int>(std::lround(cue.lineValue * step))
                           : frameHeight - marginV - height + static_cast<int>(std::lround((cue.lineValue + 1) * step));
    // A line past the margins is the nearest line inside them, as far as the picture fits.
    y = std::max(marginV, std::min(y, frameHeight - marginV - height));
  } else if (cue.line == TCuePlace::TLine::Percent) {
    const double at = cue.lineValue * frameHeight / 100;
    y = static_cast<int>(std::lround(cue.lineEdge == 0 ? at : cue.lineEdge == 1 ? at - height / 2.0 : at - height));
  }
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

namespace {

TDisplayRect Grown(const TDisplayRect &rect, int left, int top, int right, int bottom) {
  return {rect.left - left, rect.top - top, rect.right + right, rect.bottom + bottom};
}

TDisplayRect Around(const TDisplayRect &a, const TDisplayRect &b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

TDisplayRect Shifted(const TDisplayRect &rect, int dx, int dy) {
  return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// The left edge of a line of `width` in a picture of pictureWidth at the alignment's column.
int LineLeft(int pictureWidth, int width, int alignment) {
  const int column = (alignment - 1) % 3;
  return column == 0 ? 5 : column == 2 ? pictureWidth - width - 5 : HalfRoundedToEven(pictureWidth - width);
}

} // namespace

TSubtitleLayout LayoutEntryLines(const std::array<TLineMetrics, 3> &lines, bool hasLine2, bool hasLine3, int lineGap,
                                 int marginV, int marginH, int alignment, bool isPal, const TLayoutLooks &looks) {
  TSubtitleLayout layout =
      LayoutAlignedSubtitle(lines[0], lines[1], hasLine2, lineGap, marginV, marginH, alignment, isPal);
  hasLine3 = hasLine3 && hasLine2;
  if (hasLine3) {
    layout.hasLine3 = true;
    layout.pictureWidth = std::max(layout.pictureWidth, lines[2].width + 10);
    layout.line1Left = LineLeft(layout.pictureWidth, lines[0].width, alignment);
    layout.line2Left = LineLeft(layout.pictureWidth, lines[1].width, alignment);
    layout.line3Left = LineLeft(layout.pictureWidth, lines[2].width, alignment);
    layout.line3Top = layout.line2Top + lines[1].height + lineGap;
    layout.pictureHeight = layout.line3Top + lines[2].height + 10;
  }
  const int w = looks.outlineWidth;
  const int n = looks.shadowOffset;
  TDisplayRect bounds{0, 0, layout.pictureWidth - 1 + n, layout.pictureHeight - 1 + n};
  if (looks.box != TBoxMode::None) {
    // Each line's character cell: its text starts W pixels into its drawing block.
    const int lineCount = hasLine3 ? 3 : hasLine2 ? 2 : 1;
    const int lefts[3] = {layout.line1Left, layout.line2Left, layout.line3Left};
    const int tops[3] = {layout.line1Top, layout.line2Top, layout.line3Top};
    const int near = std::max(looks.boxPadding, w);
    const int far = std::max(looks.boxPadding, w + n);
    layout.boxCount = 0;
    for (int i = 0; i < lineCount; ++i) {
      const TDisplayRect cell{lefts[i] + w, tops[i] + w, lefts[i] + w + lines[i].width - 1,
                              tops[i] + w + lines[i].height - 1};
      const TDisplayRect box = Grown(cell, near, near, far, far);
      if (looks.box == TBoxMode::Line || layout.boxCount == 0) {
        layout.boxes[layout.boxCount++] = box;
      } else {
        layout.boxes[0] = Around(layout.boxes[0], box);
      }
    }
    bounds = layout.boxes[0];
    for (int i = 1; i < layout.boxCount; ++i) {
      bounds = Around(bounds, layout.boxes[i]);
    }
  }
  // Everything moves so that the picture starts at (0, 0).
  const int dx = -bounds.left;
  const int dy = -bounds.top;
  layout.line1Left += dx;
  layout.line2Left += dx;
  layout.line3Left += dx;
  layout.line1Top += dy;
  layout.line2Top += dy;
  layout.line3Top += dy;
  for (int i = 0; i < layout.boxCount; ++i) {
    layout.boxes[i] = Shifted(layout.boxes[i], dx, dy);
  }
  layout.pictureWidth = bounds.right - bounds.left + 1;
  layout.pictureHeight = bounds.bottom - bounds.top + 1;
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
