// Measurements of text lines kept for the run, so that a line is shaped once however often it is
// measured (fit check, layout, preview).
#pragma once

#include <QFont>
#include <QString>

#include <functional>

#include "core/render/SubtitleLayout.h"

// The metrics of `text` in `font` (family, pixel size, weight, slant, lines, stretch, style name,
// strategy; the charset has made the text already): the cached ones when this line was measured
// in such a font before, else measure() once.
// Safe on any thread. The cache forgets everything when it reaches kMaxCachedLines, so that a
// long session's memory stays bounded.
TLineMetrics CachedLineMetrics(const QFont &font, const QString &text, const std::function<TLineMetrics()> &measure);

inline constexpr std::size_t kMaxCachedLines = 100000;

// Forgets every measurement (fonts installed or removed meanwhile).
void ClearLineMetricsCache();
