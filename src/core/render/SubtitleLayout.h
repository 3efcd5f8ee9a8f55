// The layout arithmetic of a subtitle picture: its size, the lines' places in it and its place on
// the frame. Pure integer functions, no fonts.
#pragma once

#include <array>

#include "core/common/FrameSize.h"

int FrameHeight(bool isPal);

// v + 1 when v is odd, else v (so -71 gives -70 and 473 gives 474).
int MakeEven(int v);
// value / 2 rounded to the nearest integer, an exact half to the even neighbour (209 -> 104,
// 191 -> 96, -3 -> -2).
int HalfRoundedToEven(int value);

// A place on the frame in frame pixels, (0, 0) the top-left corner; right and bottom inclusive.
struct TDisplayRect {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
  bool operator==(const TDisplayRect &) const = default;
};

// Measured width and height (ascent + descent) of one text line, in pixels.
struct TLineMetrics {
  int width = 0;
  int height = 0;
};

// A box behind the text: none, one behind each line, or one behind the whole entry.
enum class TBoxMode { None, Line, Block };

// What a picture shows around its lines besides the outline.
struct TLayoutLooks {
  int outlineWidth = 0; // W, pixels
  int shadowOffset = 0; // the shadow's distance down and right, pixels; 0 for none
  TBoxMode box = TBoxMode::None;
  int boxPadding = 0; // pixels between a line's character cell and its box's edge
};

// A place a WebVTT cue gives itself on any frame (the {\cue(...)} code, Markup.h): the text's
// aligned side (the alignment's column: left edge, centre or right edge) at x percent of the
// frame's width, and its line: at the bottom as other entries, a line number (from 0 at the top
// down, from -1 at the bottom up, one line's height per step, inside the vertical margins), or a
// percent of the frame's height where the picture's top edge, centre or bottom edge stands.
struct TCuePlace {
  enum class TLine : unsigned char { Auto, Number, Percent };
  bool set = false;
  double x = 50;
  TLine line = TLine::Auto;
  double lineValue = 0;
  int lineEdge = 0; // Percent: 0 the top edge, 1 the centre, 2 the bottom edge
  bool operator==(const TCuePlace &) const = default;
};

struct TSubtitleLayout {
  int pictureWidth = 0;     // P_w = max(w1, w2) + 10
  int pictureHeight = 0;    // P_h = h1 + gap + h2 + 10, or h1 + 10 without a second line
  int line1Left = 0;        // c1 = round((P_w - w1) / 2): left edge of line 1's drawing block
  int line2Left = 0;        // c2 likewise for line 2
  int line2Top = 0;         // B = h1 + gap: top of line 2's drawing block
  TDisplayRect displayRect; // (x0, y0, x0 + P_w - 1, y0 + P_h - 1), never clamped
  bool atTop = false;       // placed from the frame's top edge (PlaceOnFrame)
  int alignment = 2;        // as TRenderSettings::alignment
  int line1Top = 0;         // top of line 1's drawing block (above 0 only where a box or shadow moves it)
  bool hasLine3 = false;    // a third line, of a re-flowed entry
  int line3Left = 0;
  int line3Top = 0;
  // The boxes behind the text in picture pixels (right and bottom inclusive), one per line or
  // one for the entry; boxCount of them are used.
  std::array<TDisplayRect, 3> boxes{};
  int boxCount = 0;
  TCuePlace cue{}; // the entry's own place, when it gives one
};

// A picture of width x height on a frame, placed as alignment (1-9, a numeric keypad) says:
// marginV pixels from the bottom (1-3) or top (7-9) edge, or in the middle (4-6); marginH pixels
// from the left (1, 4, 7) or right (3, 6, 9) edge, or centred; corners made even.
TDisplayRect PlaceAligned(int width, int height, int frameWidth, int frameHeight, int marginV, int marginH,
                          int alignment);

// The layout's picture on a frame: at its cue place when it has one (a line number counts
// lines of the layout's own line height), else by PlaceAligned at its alignment.
TDisplayRect PlaceLayout(const TSubtitleLayout &layout, int frameWidth, int frameHeight, int marginV, int marginH);

// A picture of width x height centred on a frame of frameWidth x frameHeight, its bottom edge
// bottomOffset pixels above the frame's (atTop: its top edge that far below the frame's), both
// corner coordinates made even (MakeEven); never clamped, so a picture may reach beyond the frame.
TDisplayRect PlaceOnFrame(int width, int height, int frameWidth, int frameHeight, int bottomOffset, bool atTop = false);
// The rectangle moved (not cut) the least distance that brings it inside the frame, as far as
// its size allows; a picture larger than the frame keeps its left or top edge at 0.
TDisplayRect KeepInsideFrame(const TDisplayRect &rect, int frameWidth, int frameHeight);

// hasLine2 is false when the entry's second text is empty (its metrics are then those of a
// space and only set the width's maximum and c2). atTop puts the picture bottomOffset pixels
// below the frame's top edge instead of above its bottom edge.
TSubtitleLayout LayoutSubtitle(const TLineMetrics &line1, const TLineMetrics &line2, bool hasLine2, int lineGap,
                               int bottomOffset, bool isPal, bool atTop = false);
// The same at an alignment (1-9): lines kept to the left or right within the picture for the
// alignments of that side, the picture placed by PlaceAligned.
TSubtitleLayout LayoutAlignedSubtitle(const TLineMetrics &line1, const TLineMetrics &line2, bool hasLine2, int lineGap,
                                      int marginV, int marginH, int alignment, bool isPal);
// The same for up to three lines (line 3 below line 2, lineGap between them, only when
// hasLine3), with the looks: the picture grows to hold the shadow (its right and bottom edge
// moved out by the offset) or becomes the union of the boxes, each box a line's character cell
// (or, for a block box, the cells' union) grown by the padding but never by less than the
// outline (W) and the shadow (W + offset on the right and bottom) reach; every place moves with it.
TSubtitleLayout LayoutEntryLines(const std::array<TLineMetrics, 3> &lines, bool hasLine2, bool hasLine3, int lineGap,
                                 int marginV, int marginH, int alignment, bool isPal, const TLayoutLooks &looks);
