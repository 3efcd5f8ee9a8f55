// Text drawn from kept glyphs.
#include "core/render/GlyphStamps.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/common/Simd.h"

namespace {

// Pixels [x0, x1) of row dy, relative to the glyph's whole-pixel origin.
struct TSpan {
  int dy;
  int x0;
  int x1;
};

struct TGlyphPixels {
  bool drawn = false; // false: the glyph reaches past every mask tried
  std::vector<TSpan> spans;
  // The same pixels as rows of bits over the box (left, top, width, height) around them, 64 to
  // a word, for glyphs that lie wholly inside the picture.
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int wordsPerRow = 0;
  std::vector<std::uint64_t> bits;
};

// The bit rows of a glyph from its spans.
void FillBitRows(TGlyphPixels &pixels) {
  if (pixels.spans.empty()) {
    return;
  }
  int right = pixels.spans.front().x1;
  int bottom = pixels.spans.front().dy + 1;
  pixels.left = pixels.spans.front().x0;
  pixels.top = pixels.spans.front().dy;
  for (const TSpan &span : pixels.spans) {
    pixels.left = std::min(pixels.left, span.x0);
    right = std::max(right, span.x1);
    pixels.top = std::min(pixels.top, span.dy);
    bottom = std::max(bottom, span.dy + 1);
  }
  pixels.width = right - pixels.left;
  pixels.height = bottom - pixels.top;
  pixels.wordsPerRow = (pixels.width + 63) / 64;
  pixels.bits.assign(static_cast<std::size_t>(pixels.wordsPerRow) * pixels.height, 0);
  for (const TSpan &span : pixels.spans) {
    std::uint64_t *row = &pixels.bits[static_cast<std::size_t>(span.dy - pixels.top) * pixels.wordsPerRow];
    for (int x = span.x0 - pixels.left; x < span.x1 - pixels.left; ++x) {
      row[x >> 6] |= std::uint64_t{1} << (x & 63);
    }
  }
}

// The faces this thread has drawn glyphs of; a kept glyph names its face by its place here.
std::vector<QRawFont> &ThreadFaces() {
  thread_local std::vector<QRawFont> faces;
  return faces;
}

void ForgetKeptGlyphs();

// The place of `face` among this thread's faces, added when new; past kMostFaces the faces and
// the glyphs kept of them are let go all at once. Called before a line's glyphs are looked up.
constexpr std::size_t kMostFaces = 64;
int FaceIndex(const QRawFont &face) {
  std::vector<QRawFont> &faces = ThreadFaces();
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (faces[i] == face) {
      return static_cast<int>(i);
    }
  }
  if (faces.size() >= kMostFaces) {
    ForgetKeptGlyphs();
    faces.clear();
  }
  faces.push_back(face);
  return static_cast<int>(faces.size() - 1);
}

// A glyph of one of this thread's faces at a place within a pixel, in the text engine's 1/64
// pixel steps.
struct TGlyphKey {
  int face = 0; // ThreadFaces()
  quint32 glyph = 0;
  int fractionX = 0;
  int fractionY = 0;
  bool operator==(const TGlyphKey &) const = default;
  const QRawFont &Font() const { return ThreadFaces()[static_cast<std::size_t>(face)]; }
};

struct TGlyphKeyHash {
  std::size_t operator()(const TGlyphKey &key) const {
    return (static_cast<std::size_t>(key.face) << 56) ^ (static_cast<std::size_t>(key.glyph) * 0x9E3779B97F4A7C15ULL) ^
           (static_cast<std::size_t>(key.fractionX) << 40) ^ (static_cast<std::size_t>(key.fractionY) << 48);
  }
};

// Font engines belong to the thread that made them, and so do the glyphs kept from them.
constexpr std::size_t kMostKeptGlyphs = 50000;
thread_local std::unordered_map<TGlyphKey, TGlyphPixels, TGlyphKeyHash> tKeptGlyphs;

// One glyph drawn alone by the painter at (fractionX, fractionY) / 64 past a whole-pixel origin,
// on a mask with `pad` pixels of room around the glyph's box: white on black without
// antialiasing (QImage::Format_RGB32), or its coverage (QImage::Format_Alpha8). (left, top) is
// the mask's top-left against the origin; a null mask when it cannot be made.
QImage DrawGlyphMask(const TGlyphKey &key, int pad, bool antialiased, int &left, int &top) {
  const QRawFont &font = key.Font();
  const QRectF box = font.boundingRect(key.glyph);
  left = qFloor(box.left()) - pad;
  top = qFloor(box.top()) - pad;
  const int width = qCeil(box.right()) + pad - left + 1;
  const int height = qCeil(box.bottom()) + pad - top + 1;
  QImage mask(width, height, antialiased ? QImage::Format_Alpha8 : QImage::Format_RGB32);
  if (mask.isNull()) {
    return mask;
  }
  mask.fill(antialiased ? 0u : qRgb(0, 0, 0));
  QPainter painter(&mask);
  painter.setRenderHint(QPainter::TextAntialiasing, antialiased);
  painter.setRenderHint(QPainter::Antialiasing, antialiased);
  painter.setPen(antialiased ? QColor(0, 0, 0, 255) : QColor(255, 255, 255));
  QGlyphRun run;
  run.setRawFont(font);
  run.setGlyphIndexes({key.glyph});
  run.setPositions({QPointF(key.fractionX / 64.0 - left, key.fractionY / 64.0 - top)});
  painter.drawGlyphRun(QPointF(0, 0), run);
  painter.end();
  return mask;
}

// The first room tried around a glyph; a glyph whose pixels reach the mask's edge is drawn again
// with four times the room, up to kMostPad.
int FirstPad(const TGlyphKey &key) {
  return 4 + static_cast<int>(key.Font().pixelSize()) / 4;
}
constexpr int kMostPad = 4096;

// The painter's own pixels of one glyph drawn alone at (fractionX, fractionY) / 64 past a
// whole-pixel origin, on a mask that leaves room around the glyph's box; a glyph whose pixels
// reach the mask's edge is drawn again on a larger one.
TGlyphPixels DrawGlyphAlone(const TGlyphKey &key) {
  for (int pad = FirstPad(key); pad <= kMostPad; pad *= 4) {
    int left = 0;
    int top = 0;
    const QImage mask = DrawGlyphMask(key, pad, false, left, top);
    if (mask.isNull()) {
      break;
    }
    const int width = mask.width();
    const int height = mask.height();
    TGlyphPixels pixels;
    bool atEdge = false;
    for (int v = 0; v < height && !atEdge; ++v) {
      const QRgb *row = reinterpret_cast<const QRgb *>(mask.constScanLine(v));
      for (int u = 0; u < width;) {
        if (qBlue(row[u]) < 128) {
          ++u;
          continue;
        }
        const int start = u;
        while (u < width && qBlue(row[u]) >= 128) {
          ++u;
        }
        atEdge = atEdge || start == 0 || u == width || v == 0 || v == height - 1;
        pixels.spans.push_back({v + top, start + left, u + left});
      }
    }
    if (!atEdge) {
      pixels.drawn = true;
      FillBitRows(pixels);
      return pixels;
    }
  }
  return {};
}

// The kept drawing of a glyph, drawn by `draw` the first time.
template <typename TKept, typename TDraw>
const TKept &Kept(std::unordered_map<TGlyphKey, TKept, TGlyphKeyHash> &kept, const TGlyphKey &key, TDraw draw) {
  const auto found = kept.find(key);
  if (found != kept.end()) {
    return found->second;
  }
  return kept.emplace(key, draw(key)).first->second;
}

// Lets the kept glyphs go all at once when a line of `count` more could take them past
// kMostKeptGlyphs; called before the line's glyphs are looked up, so that none it holds goes.
template <typename TKept>
void MakeRoomFor(std::unordered_map<TGlyphKey, TKept, TGlyphKeyHash> &kept, std::size_t count) {
  if (kept.size() + count > kMostKeptGlyphs) {
    kept.clear();
  }
}

void SetBits(std::uint64_t *row, int x0, int x1) {
  while (x0 < x1) {
    const int bit = x0 & 63;
    const int count = std::min(64 - bit, x1 - x0);
    const std::uint64_t bits = count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1) << bit;
    row[x0 >> 6] |= bits;
    x0 += count;
  }
}

bool HasDirectionalText(const QString &text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI:
      return true;
    default:
      return false;
    }
  });
}

// Fonts are taken as a picture resolves them, as the painter of the mask does.
const QImage &ResolvingDevice() {
  thread_local const QImage device(1, 1, QImage::Format_RGB32);
  return device;
}

// A glyph of a line: its key and the whole-pixel origin it is drawn at.
struct TPlacedGlyph {
  TGlyphKey key;
  int originX = 0;
  int originY = 0;
};

// The glyph at (at64X, at64Y) / 64 from (x, baseline): its whole-pixel origin and the rest.
TPlacedGlyph PlacedGlyph(int face, quint32 glyph, qint64 at64X, qint64 at64Y, int x, int baseline) {
  const qint64 wholeX = at64X >= 0 ? at64X / 64 : -((-at64X + 63) / 64);
  const qint64 wholeY = at64Y >= 0 ? at64Y / 64 : -((-at64Y + 63) / 64);
  TPlacedGlyph placed;
  placed.key.face = face;
  placed.key.glyph = glyph;
  placed.key.fractionX = static_cast<int>(at64X - wholeX * 64);
  placed.key.fractionY = static_cast<int>(at64Y - wholeY * 64);
  placed.originX = static_cast<int>(x + wholeX);
  placed.originY = static_cast<int>(baseline + wholeY);
  return placed;
}

// The one glyph run of a line laid out as QPainter::drawText(QPoint(x, baseline), text) lays it
// out, with the line's ascent; false for a text the kept glyphs cannot vouch for: right-to-left
// or embedded-direction text, decorated fonts or runs, glyphs from more than one font. An empty
// run list (true) is a text without glyphs.
bool LayOutOneRun(const QFont &font, const QString &text, QList<QGlyphRun> &runs, qreal &ascent, qreal &advance) {
  if (font.underline() || font.overline() || font.strikeOut() || HasDirectionalText(text)) {
    return false;
  }
  QTextLayout layout(text, font, &ResolvingDevice());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  // The glyphs shaped for laying out the line are the ones read back (by default the layout lets
  // them go at endLayout() and glyphRuns() shapes the text again).
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    runs.clear();
    return text.isEmpty();
  }
  line.setLineWidth(1e9);
  layout.endLayout();
  runs = layout.glyphRuns();
  if (runs.size() > 1) {
    return false;
  }
  if (!runs.empty()) {
    const QGlyphRun &run = runs.front();
    if (run.underline() || run.overline() || run.strikeOut() || run.isRightToLeft()) {
      return false;
    }
  }
  ascent = line.ascent();
  advance = line.horizontalAdvance();
  return true;
}

// The glyphs of a line drawn as QPainter::drawText(QPoint(x, baseline), text) places them; false
// for a text the kept glyphs cannot vouch for (StampGlyphsOfText).
bool PlaceGlyphs(const QFont &font, const QString &text, int x, int baseline, std::vector<TPlacedGlyph> &placed) {
  placed.clear();
  QList<QGlyphRun> runs;
  qreal ascent = 0;
  qreal advance = 0;
  if (!LayOutOneRun(font, text, runs, ascent, advance)) {
    return false;
  }
  if (runs.empty()) {
    return true;
  }
  const QGlyphRun &run = runs.front();
  const QList<quint32> glyphs = run.glyphIndexes();
  const QList<QPointF> positions = run.positions();
  placed.reserve(static_cast<std::size_t>(glyphs.size()));
  const int face = FaceIndex(run.rawFont());
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    // Positions are whole 1/64 pixels, so these are exact.
    placed.push_back(PlacedGlyph(face, glyphs[i], qRound64(positions[i].x() * 64),
                                 qRound64((positions[i].y() - ascent) * 64), x, baseline));
  }
  return true;
}

// The font's own face as the text engine resolves it for a picture, kept per thread for the
// last fonts asked for (resolving a font is dearer than stamping a line).
QRawFont OwnFace(const QFont &font) {
  constexpr std::size_t kFacesKept = 8;
  thread_local std::vector<std::pair<QFont, QRawFont>> faces;
  for (const auto &[known, face] : faces) {
    if (known == font) {
      return face;
    }
  }
  if (faces.size() >= kFacesKept) {
    faces.erase(faces.begin());
  }
  faces.emplace_back(font, QRawFont::fromFont(QFont(font, &ResolvingDevice())));
  return faces.back().second;
}

// The same from a line's kept glyphs, in this thread's face of the font.
void PlaceKeptGlyphs(const QFont &font, const TLineGlyphs &kept, int x, int baseline,
                     std::vector<TPlacedGlyph> &placed) {
  placed.clear();
  placed.reserve(kept.places.size());
  const int face = FaceIndex(OwnFace(font));
  for (std::size_t i = 0; i < kept.places.size(); ++i) {
    placed.push_back(PlacedGlyph(face, kept.Glyph(i), kept.At64(i), kept.below64, x, baseline));
  }
}

// Whether the text engine's line advance of `text` is QFontMetrics::horizontalAdvance's: no
// trailing white space (a line's advance leaves it out) and none of the characters either one
// treats apart (controls, soft hyphens, line and paragraph separators, object replacements).
bool AdvanceIsTheMetricsWidth(const QString &text) {
  if (text.isEmpty() || text.back().isSpace()) {
    return false;
  }
  return std::none_of(text.begin(), text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x00AD || u == 0x2028 || u == 0x2029 || u == 0xFFFC;
  });
}

// An anti-aliased glyph's coverage over the box (left, top, width, height) around its covered
// pixels, relative to its whole-pixel origin.
struct TGlyphCoverage {
  bool drawn = false; // false: the glyph reaches past every mask tried
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  // Rows of alpha, each padded with clear pixels to a whole number of sixteen (the blend's step).
  int rowBytes = 0;
  std::vector<std::uint8_t> alpha;
};

thread_local std::unordered_map<TGlyphKey, TGlyphCoverage, TGlyphKeyHash> tKeptCoverages;

// The painter's own anti-aliased coverage of one glyph drawn alone, as DrawGlyphAlone draws it.
TGlyphCoverage DrawGlyphCoverageAlone(const TGlyphKey &key) {
  for (int pad = FirstPad(key); pad <= kMostPad; pad *= 4) {
    int left = 0;
    int top = 0;
    const QImage mask = DrawGlyphMask(key, pad, true, left, top);
    if (mask.isNull()) {
      break;
    }
    const int width = mask.width();
    const int height = mask.height();
    int x0 = width;
    int x1 = 0;
    int y0 = height;
    int y1 = 0;
    for (int v = 0; v < height; ++v) {
      const uchar *row = mask.constScanLine(v);
      for (int u = 0; u < width; ++u) {
        if (row[u] != 0) {
          x0 = std::min(x0, u);
          x1 = std::max(x1, u + 1);
          y0 = std::min(y0, v);
          y1 = std::max(y1, v + 1);
        }
      }
    }
    TGlyphCoverage coverage;
    coverage.drawn = true;
    if (x0 >= x1) {
      return coverage;
    }
    if (x0 == 0 || y0 == 0 || x1 == width || y1 == height) {
      continue;
    }
    coverage.left = x0 + left;
    coverage.top = y0 + top;
    coverage.width = x1 - x0;
    coverage.height = y1 - y0;
    coverage.rowBytes = (coverage.width + 15) / 16 * 16;
    coverage.alpha.assign(static_cast<std::size_t>(coverage.rowBytes) * static_cast<std::size_t>(coverage.height), 0);
    for (int v = 0; v < coverage.height; ++v) {
      std::memcpy(coverage.alpha.data() + static_cast<std::size_t>(v) * coverage.rowBytes, mask.constScanLine(y0 + v) + x0,
                  static_cast<std::size_t>(coverage.width));
    }
    return coverage;
  }
  return {};
}

// The painter's blend of an opaque pen at coverage c over d: c + d (255 - c) / 255, its division
// rounded as the painter rounds it; sixteen pixels at a time in 16-bit lanes.
using TBytes16 = std::uint8_t __attribute__((vector_size(16)));
using TWords16 = std::uint16_t __attribute__((vector_size(32)));

void BlendCoverage(const std::uint8_t *__restrict from, uchar *__restrict to, int count) {
  int u = 0;
  for (; u + 16 <= count; u += 16) {
    TBytes16 c8;
    TBytes16 d8;
    std::memcpy(&c8, from + u, sizeof c8);
    std::memcpy(&d8, to + u, sizeof d8);
    std::uint64_t under[2];
    std::memcpy(under, &d8, sizeof under);
    if ((under[0] | under[1]) == 0) {
      // Nothing drawn under these yet (glyphs seldom overlap): the blend is the glyph's coverage.
      std::memcpy(to + u, &c8, sizeof c8);
      continue;
    }
    const TWords16 c = __builtin_convertvector(c8, TWords16);
    const TWords16 rest = __builtin_convertvector(d8, TWords16) * (255 - c);
    const TBytes16 blended = __builtin_convertvector(c + ((rest + (rest >> 8) + 0x80) >> 8), TBytes16);
    std::memcpy(to + u, &blended, sizeof blended);
  }
  for (; u < count; ++u) {
    const unsigned c = from[u];
    const unsigned rest = to[u] * (255 - c);
    to[u] = static_cast<uchar>(c + ((rest + (rest >> 8) + 0x80) >> 8));
  }
}

void ForgetKeptGlyphs() {
  tKeptGlyphs.clear();
  tKeptCoverages.clear();
}

// A line's glyphs in `placed`, from the glyphs kept when it was measured if there are any, else
// shaped now, and their kept drawings in `drawn` (each made by `draw` the first time); false for
// a text the kept glyphs cannot vouch for or a glyph that cannot be drawn.
template <typename TKept, typename TDraw>
bool PlaceAndDrawLine(const QFont &font, const QString &text, int x, int baseline, const TLineGlyphs *kept,
                      std::unordered_map<TGlyphKey, TKept, TGlyphKeyHash> &drawings, TDraw draw,
                      std::vector<TPlacedGlyph> &placed, std::vector<const TKept *> &drawn) {
  if (kept != nullptr) {
    PlaceKeptGlyphs(font, *kept, x, baseline, placed);
  } else if (!PlaceGlyphs(font, text, x, baseline, placed)) {
    return false;
  }
  MakeRoomFor(drawings, placed.size());
  drawn.clear();
  drawn.reserve(placed.size());
  for (const TPlacedGlyph &glyph : placed) {
    const TKept &drawing = Kept(drawings, glyph.key, draw);
    if (!drawing.drawn) {
      return false;
    }
    drawn.push_back(&drawing);
  }
  return true;
}

} // namespace

bool ShapeLineGlyphs(const QFont &font, const QString &text, int &width, TLineGlyphs &glyphs) {
  if (!AdvanceIsTheMetricsWidth(text)) {
    return false;
  }
  QList<QGlyphRun> runs;
  qreal ascent = 0;
  qreal advance = 0;
  if (!LayOutOneRun(font, text, runs, ascent, advance) || runs.size() != 1 ||
      !(runs.front().rawFont() == OwnFace(font))) {
    return false;
  }
  const QGlyphRun &run = runs.front();
  const QList<quint32> indexes = run.glyphIndexes();
  const QList<QPointF> positions = run.positions();
  if (indexes.isEmpty() || advance <= 0 || advance >= (1 << 24)) {
    return false;
  }
  glyphs.places.clear();
  glyphs.places.reserve(static_cast<std::size_t>(indexes.size()));
  glyphs.below64 = static_cast<std::int32_t>(qRound64((positions.front().y() - ascent) * 64));
  for (qsizetype i = 0; i < indexes.size(); ++i) {
    const qint64 at64X = qRound64(positions[i].x() * 64);
    if (qRound64((positions[i].y() - ascent) * 64) != glyphs.below64 || at64X < INT32_MIN || at64X > INT32_MAX) {
      return false;
    }
    glyphs.places.push_back(std::uint64_t{indexes[i]} << 32 |
                            static_cast<std::uint32_t>(static_cast<std::int32_t>(at64X)));
  }
  // The advance is whole 1/64 pixels; rounded as the font metrics round it.
  width = static_cast<int>((qRound64(advance * 64) + 32) >> 6);
  return true;
}

bool StampGlyphsOfText(const QFont &font, const QString &text, int x, int baseline, const TBitRows &rows,
                       const TLineGlyphs *kept) {
  thread_local std::vector<TPlacedGlyph> placed;
  std::vector<const TGlyphPixels *> drawn;
  if (!PlaceAndDrawLine(font, text, x, baseline, kept, tKeptGlyphs, DrawGlyphAlone, placed, drawn)) {
    return false;
  }
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const TGlyphPixels &pixels = *drawn[i];
    const int originX = placed[i].originX;
    const int originY = placed[i].originY;
    const int boxX = originX + pixels.left;
    const int boxY = originY + pixels.top;
    if (boxX >= 0 && boxY >= 0 && boxX + pixels.width <= rows.width && boxY + pixels.height <= rows.height) {
      // Wholly inside: each row's words shifted into place.
      const int shift = boxX & 63;
      if (pixels.wordsPerRow == 1) {
        // A glyph no wider than a word reaches into the next word only when it lies across two.
        const bool acrossTwo = shift + pixels.width > 64;
        std::uint64_t *target = rows.words + static_cast<std::size_t>(boxY) * rows.wordsPerRow + (boxX >> 6);
        for (int v = 0; v < pixels.height; ++v, target += rows.wordsPerRow) {
          const std::uint64_t source = pixels.bits[static_cast<std::size_t>(v)];
          target[0] |= source << shift;
          if (acrossTwo) {
            target[1] |= source >> (64 - shift);
          }
        }
        continue;
      }
      for (int v = 0; v < pixels.height; ++v) {
        std::uint64_t *target = rows.words + static_cast<std::size_t>(boxY + v) * rows.wordsPerRow + (boxX >> 6);
        const std::uint64_t *source = &pixels.bits[static_cast<std::size_t>(v) * pixels.wordsPerRow];
        for (int k = 0; k < pixels.wordsPerRow; ++k) {
          target[k] |= source[k] << shift;
          if (shift != 0 && (source[k] >> (64 - shift)) != 0) {
            target[k + 1] |= source[k] >> (64 - shift);
          }
        }
      }
      continue;
    }
    for (const TSpan &span : pixels.spans) {
      const int y = originY + span.dy;
      const int x0 = std::max(originX + span.x0, 0);
      const int x1 = std::min(originX + span.x1, rows.width);
      if (y >= 0 && y < rows.height && x0 < x1) {
        SetBits(rows.words + static_cast<std::size_t>(y) * rows.wordsPerRow, x0, x1);
      }
    }
  }
  return true;
}

bool StampGlyphCoverageOfText(const QFont &font, const QString &text, int x, int baseline, QImage &coverage,
                              const TLineGlyphs *kept) {
  thread_local std::vector<TPlacedGlyph> placed;
  std::vector<const TGlyphCoverage *> drawn;
  if (!PlaceAndDrawLine(font, text, x, baseline, kept, tKeptCoverages, DrawGlyphCoverageAlone, placed, drawn)) {
    return false;
  }
  const int width = coverage.width();
  const int height = coverage.height();
  uchar *const bits = coverage.bits();
  const auto stride = static_cast<std::size_t>(coverage.bytesPerLine());
  const std::size_t bytes = stride * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const TGlyphCoverage &glyph = *drawn[i];
    const int boxX = placed[i].originX + glyph.left;
    const int boxY = placed[i].originY + glyph.top;
    const int u0 = std::max(0, -boxX);
    const int u1 = std::min(glyph.width, width - boxX);
    for (int v = std::max(0, -boxY); v < std::min(glyph.height, height - boxY); ++v) {
      const std::size_t at = static_cast<std::size_t>(boxY + v) * stride + static_cast<std::size_t>(boxX + u0);
      // A whole glyph row blends its clear padding too, which leaves the pixels under it as they
      // are, so that no pixel is left to a one-at-a-time tail; not where the padding would reach
      // past the picture.
      const int padded = glyph.rowBytes - u0;
      const int count = u1 == glyph.width && at + static_cast<std::size_t>(padded) <= bytes ? padded : u1 - u0;
      BlendCoverage(glyph.alpha.data() + static_cast<std::size_t>(v) * static_cast<std::size_t>(glyph.rowBytes) + u0,
                    bits + at, count);
    }
  }
  return true;
}
