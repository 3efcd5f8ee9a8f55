// Text drawn from kept glyphs: each distinct glyph of a two-level font, at each sub-pixel place,
// drawn once by the painter and kept as runs of pixels, so that a line costs one shaping and a
// few bit operations per glyph row instead of a painter and a full mask.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>

#include "core/render/LineMetricsCache.h"

// Rows of a two-level picture, 64 pixels to a word, bit x % 64 of word x / 64.
struct TBitRows {
  std::uint64_t *words = nullptr;
  int wordsPerRow = 0;
  int width = 0;
  int height = 0;
};

// Sets in `rows` exactly the pixels QPainter::drawText(QPoint(x, baseline), text) sets with `font`
// (a font without antialiasing, drawn without antialiasing) on a picture of that size; glyph
// pixels outside `rows` are left out, as the painter clips them. Returns false, having set
// nothing, for a text the kept glyphs cannot vouch for: right-to-left or embedded-direction text,
// a line that takes its glyphs from more than one font, and underlined, overlined or struck-out
// fonts. The caller then draws it with the painter.
// `kept`, when given, are the text's glyphs kept from measuring it (ShapeLineGlyphs): they are
// stamped without shaping the text again.
bool StampGlyphsOfText(const QFont &font, const QString &text, int x, int baseline, const TBitRows &rows,
                       const TLineGlyphs *kept = nullptr);

// Shapes `text` in `font` as QPainter::drawText lays it out and gives its advance width, the one
// QFontMetrics::horizontalAdvance gives, and its glyphs for StampGlyphsOfText; false, for a
// text whose glyphs StampGlyphsOfText would decline or take from another face than the font's
// own, or whose advance the metrics could measure otherwise (trailing white space, controls).
bool ShapeLineGlyphs(const QFont &font, const QString &text, int &width, TLineGlyphs &glyphs);

// Lays the anti-aliased coverage of QPainter::drawText(QPoint(x, baseline), text) into `coverage`
// (QImage::Format_Alpha8) as an opaque pen's painter lays it, from each distinct glyph's coverage
// at each sub-pixel place drawn once by the painter and kept; clipped to the picture. Returns
// false, having changed nothing, for the texts StampGlyphsOfText declines. `kept` as there.
bool StampGlyphCoverageOfText(const QFont &font, const QString &text, int x, int baseline, QImage &coverage,
                              const TLineGlyphs *kept = nullptr);
