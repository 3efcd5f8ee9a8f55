// Subtitle markup: the tags, brace codes and entities of real subtitle files, kept as text,
// removed, or read as styled runs and a place at the top of the frame.
#pragma once

#include <QString>

#include <vector>

#include "core/render/MarkupMode.h"
#include "core/render/NameTables.h"
#include "core/render/SubtitleLayout.h"

// A stretch of one line drawn with the same style flags (added to the settings' style).
struct TMarkupRun {
  QString text;
  TStyleSet style = 0;
  bool operator==(const TMarkupRun &) const = default;
};

struct TMarkedLine {
  std::vector<TMarkupRun> runs; // empty for an empty line
  QString PlainText() const;
};

struct TMarkedEntry {
  TMarkedLine line1;
  TMarkedLine line2;
  bool atTop = false; // {\an7}, {\an8} or {\an9} in Honour mode
  int alignment = 0;  // {\an1} to {\an9} in Honour mode (the first line's first); 0 for none
  // {\cue(X,A,L)} in Honour mode, which a WebVTT cue's settings become: X the percent of the frame's width where the
  // text's side A (l, c or r) stands, L its line (auto, a line number, or a percent of the frame's height and the
  // picture's edge that stands there: s top, c centre, e bottom). It sets alignment too: its column, and the top row
  // for a line from the top (a line number from 0, a percent below 50), else the bottom row.
  TCuePlace cue;
};

// Both lines of an entry; a frame-based {Y:...} code at the start of line 1 styles line 2 too.
TMarkedEntry ParseMarkup(const QString &line1, const QString &line2, TMarkupMode mode);
// One line alone.
TMarkedLine ParseMarkupLine(const QString &line, TMarkupMode mode);
