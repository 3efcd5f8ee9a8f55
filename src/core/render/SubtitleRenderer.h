// Draws one subtitle entry into its key-colour picture (two lines, each with outline, antialias
// ring and text) and saves it as the job's 8-bit BMP.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <string>

#include "core/render/BmpWriter.h"
#include "core/render/Markup.h"
#include "core/render/RenderSettings.h"
#include "core/render/SubtitleLayout.h"

// How the three layers are put on the picture. Fast draws each line once and stamps it at every
// offset; Literal draws the text (2W + 1)^2 + 10 times, and is kept as the reference that the
// fast way must match pixel for pixel.
enum class TDrawMethod { Fast, Literal };

// What a picture's pixels of one index show. Besides the three inks of the text, a picture
// with a box shows the box, and where boxes of different widths leave gaps, clear pixels too.
enum class TInk : std::uint8_t { Antialias, Outline, Text, Clear, Box };

// What each of the four indices of a drawn picture shows. Without a box, the key colours' own
// meaning. With a block box (one behind the whole picture, also around entries stacked
// together) index 3 is the box. With line boxes, index 3 is the box and index 0 the clear pixels
// around them, the antialias ring then drawn in the outline's index: four indices hold five inks
// no other way, and every picture of a file keeps the same meaning. A shadow is drawn in the
// outline's index.
struct TPictureInks {
  std::array<TInk, 4> of{TInk::Antialias, TInk::Outline, TInk::Text, TInk::Clear};
  bool operator==(const TPictureInks &) const = default;
  // The index drawn for an ink (the outline's for a folded ring); -1 for one the picture lacks.
  int IndexOf(TInk ink) const;
  // The index a picture is filled with before its text: the clear pixels', else the box's.
  int FillIndex() const;
};
TPictureInks InksOfBox(TBoxMode box);

// The picture of one entry and where it goes on the frame.
struct TSubtitlePicture {
  // P_w x P_h, QImage::Format_Indexed8 with the 256-entry key colour table (BmpWriter.h):
  // 3 background (white), 1 outline (black), 0 ring (red), 2 text (blue). Shown as it is over
  // the frame picture at (displayRect.left, displayRect.top).
  QImage picture;
  TSubtitleLayout layout;   // size, line places and display rectangle
  TDisplayRect displayRect; // same as layout.displayRect (the job's "Display_Area")
  int line1Width = 0;       // measured widths (an empty line measures as a space)
  int line2Width = 0;
  TPictureInks inks;        // what the picture's indices show
};

// The font of the settings: family as given, pixel size round(points * 96 / 72), bold, italic,
// underline and strike-out from the style set, no antialiasing; squeezed to kWidescreenStretch
// per cent of its width for a widescreen frame, or with exactPixelAspect to FontStretchOf's.
QFont MakeSubtitleFont(const TRenderSettings &settings);
inline constexpr int kWidescreenStretch = 75;
// The font's width in per cent for the settings' frame: 100 on square pixels (75 for 16:9);
// with exactPixelAspect the inverse of the DVD pixel's shape, rounded: PAL 4:3 94 (15/16),
// NTSC 4:3 113 (9/8), PAL 16:9 70 (45/64), NTSC 16:9 84 (27/32).
int FontStretchOf(const TRenderSettings &settings);
// Pixel size of a point size at 96 dpi, rounded half to even (22 -> 29).
int FontPixelSize(int points);
// Width (advance) and height (ascent + descent) of the text in the font; an empty text measures
// as one space. The width stops at kLongestLineWidth, whatever the length of the text.
TLineMetrics MeasureLine(const QFont &font, const QString &text);
inline constexpr int kLongestLineWidth = 1 << 16;
// Pieces of a longer text are measured one after another.
inline constexpr qsizetype kMeasuredInOnePiece = 4096;
// The text as it is measured and drawn: a TAB becomes kTabGlyph, one character wide.
QString ShownText(const QString &text);
// A noncharacter, which no font maps: it is drawn as the font's box for a character it has no
// glyph for, as 8-bit text output draws a TAB, instead of a jump to the next tab stop.
inline constexpr QChar kTabGlyph = QChar(0xFDD0);
// The widths of both lines as the fit check and the renderer measure them.
struct TLineWidths {
  int line1 = 0;
  int line2 = 0;
  int line3 = 0; // a re-flowed entry's third line (settings.maxLines 3); else 0
};
TLineWidths MeasureLineWidths(const std::string &text1, const std::string &text2, const TRenderSettings &settings);

// An entry decoded, measured and laid out, with what drawing it needs but font objects, so that
// it can be drawn on any thread.
struct TPreparedSubtitle {
  TRenderSettings settings;
  TMarkedLine line1; // Text1 and Text2 decoded by the charset and read for markup
  TMarkedLine line2;
  TMarkedLine line3; // Text3 of a re-flowed entry, with settings.maxLines 3; else empty
  TSubtitleLayout layout;
  int line1Width = 0;
  int line2Width = 0;
  int line3Width = 0;
};
// text3 is drawn only when settings.maxLines is 3 (an entry re-flowed into three lines).
TPreparedSubtitle PrepareSubtitle(const std::string &text1, const std::string &text2, const TRenderSettings &settings,
                                  const std::string &text3 = {});
// Draws a prepared entry as DrawSubtitlePicture does, in the inks of its box (InksOfBox). Safe to call on several
// threads at once: each call makes its own font.
TSubtitlePicture DrawPreparedSubtitle(const TPreparedSubtitle &prepared, TDrawMethod method = TDrawMethod::Fast);

// The text layer of a prepared entry drawn anti-aliased where the fast and literal drawings put
// it: a QImage::Format_Alpha8 picture of the layout's size whose bytes are the share of each pixel
// that the glyphs cover (the ring and outline are grown from it, SmoothPicture.h). Safe to call on
// several threads at once.
QImage DrawTextCoverage(const TPreparedSubtitle &prepared);

// Draws the entry: lays out, fills white, draws the boxes and every line's shadow, then line
// 1's black block, red ring and blue text, then line 2's, clipped to the picture. text1/text2 are the entry's 8-bit Text1 and Text2.
TSubtitlePicture DrawSubtitlePicture(const std::string &text1, const std::string &text2,
                                     const TRenderSettings &settings, TDrawMethod method = TDrawMethod::Fast);
// Lays out like DrawSubtitlePicture but leaves the picture all background (the preview's
// refusal shows this white box at its place).
TSubtitlePicture BlankSubtitlePicture(const std::string &text1, const std::string &text2,
                                      const TRenderSettings &settings);

// The generation job's renderer: draws the entry and, when bmpPath is not empty, saves the
// picture there as an 8-bit BMP (replacing a file of that name, in place only with
// TFileWriteMode::Direct; TFileError when it cannot be written). Returns the picture the window
// shows and its display rectangle.
TSubtitlePicture RenderSubtitleBitmap(const std::string &text1, const std::string &text2,
                                      const TRenderSettings &settings, const std::string &bmpPath,
                                      TFileWriteMode writeMode = TFileWriteMode::Atomic);

// "Converted_<number>.bmp", number without leading zeros.
std::string SubtitlePictureFileName(int number);
