// Measurements of text lines kept for the run, so that a line is shaped once however often it is
// measured (fit check, layout, preview) and drawn.
#pragma once

#include <QFont>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/render/SubtitleLayout.h"

// A line's glyphs as the text engine places them in the font's own face, all on one baseline:
// what drawing the line needs, kept from measuring it so that it is not shaped a second time.
struct TLineGlyphs {
  // Per glyph: its index in the face (high 32 bits) and its pen position along the line in
  // 1/64 pixel from the line's start (low 32 bits, signed).
  std::vector<std::uint64_t> places;
  // Every glyph's pen position below the line's ascent, in 1/64 pixel.
  std::int32_t below64 = 0;

  quint32 Glyph(std::size_t i) const { return static_cast<quint32>(places[i] >> 32); }
  std::int32_t At64(std::size_t i) const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(places[i])); }
};

// A line's measurement with, when they could be kept, its glyphs.
struct TMeasuredLine {
  TLineMetrics metrics;
  std::unique_ptr<TLineGlyphs> glyphs;
};

// The metrics of `text` in `font` (family, pixel size, weight, slant, lines, stretch, style name,
// strategy; the charset has made the text already): the cached ones when this line was measured
// in such a font before, else measure(glyphsWanted) once, which may also give the line's glyphs
// to keep; glyphsWanted is false once the glyphs kept take kMostKeptGlyphBytes (measuring without
// them is cheaper).
// Safe on any thread. The cache forgets everything when it reaches kMaxCachedLines, so that a
// long session's memory stays bounded.
TLineMetrics CachedLineMetrics(const QFont &font, const QString &text,
                               const std::function<TMeasuredLine(bool glyphsWanted)> &measure);

// The glyphs kept for `text` in `font` by an earlier measurement, copied into `glyphs`; false
// when none were kept.
bool KeptLineGlyphs(const QFont &font, const QString &text, TLineGlyphs &glyphs);

inline constexpr std::size_t kMaxCachedLines = 100000;
// About a feature film's lines (some 3,000 of 40 glyphs).
inline constexpr std::size_t kMostKeptGlyphBytes = std::size_t{1} << 20;

// Forgets every measurement (fonts installed or removed meanwhile).
void ClearLineMetricsCache();
