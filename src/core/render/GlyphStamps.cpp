// Text drawn from kept glyphs.
#include "core/render/GlyphStamps.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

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

// A glyph of a font engine at a place within a pixel, in the text engine's 1/64 pixel steps.
struct TGlyphKey {
  QRawFont font;
  quint32 glyph = 0;
  int fractionX = 0;
  int fractionY = 0;
  bool operator==(const TGlyphKey &other) const {
    return glyph == other.glyph && fractionX == other.fractionX && fractionY == other.fractionY && font == other.font;
  }
};

struct TGlyphKeyHash {
  std::size_t operator()(const TGlyphKey &key) const {
    return qHash(key.font) ^ (static_cast<std::size_t>(key.glyph) * 0x9E3779B97F4A7C15ULL) ^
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
  const QRectF box = key.font.boundingRect(key.glyph);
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
  run.setRawFont(key.font);
  run.setGlyphIndexes({key.glyph});
  run.setPositions({QPointF(key.fractionX / 64.0 - left, key.fractionY / 64.0 - top)});
  painter.drawGlyphRun(QPointF(0, 0), run);
  painter.end();
  return mask;
}

// The first room tried around a glyph; a glyph whose pixels reach the mask's edge is drawn again
// with four times the room, up to kMostPad.
int FirstPad(const TGlyphKey &key) {
  return 4 + static_cast<int>(key.font.pixelSize()) / 4;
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

// The kept drawing of a glyph, drawn by `draw` the first time; the oldest are let go all at once
// past kMostKeptGlyphs.
template <typename TKept, typename TDraw>
const TKept &Kept(std::unordered_map<TGlyphKey, TKept, TGlyphKeyHash> &kept, const TGlyphKey &key, TDraw draw) {
  const auto found = kept.find(key);
  if (found != kept.end()) {
    return found->second;
  }
  if (kept.size() >= kMostKeptGlyphs) {
    kept.clear();
  }
  return kept.emplace(key, draw(key)).first->second;
}

const TGlyphPixels &KeptGlyph(const TGlyphKey &key) {
  return Kept(tKeptGlyphs, key, DrawGlyphAlone);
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

// The glyphs of a line drawn as QPainter::drawText(QPoint(x, baseline), text) places them; false
// for a text the kept glyphs cannot vouch for (StampGlyphsOfText).
bool PlaceGlyphs(const QFont &font, const QString &text, int x, int baseline, std::vector<TPlacedGlyph> &placed) {
  placed.clear();
  if (font.underline() || font.overline() || font.strikeOut() || HasDirectionalText(text)) {
    return false;
  }
  QTextLayout layout(text, font, &ResolvingDevice());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    return text.isEmpty();
  }
  line.setLineWidth(1e9);
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() > 1) {
    return false;
  }
  if (runs.empty()) {
    return true;
  }
  const QGlyphRun &run = runs.front();
  if (run.underline() || run.overline() || run.strikeOut() || run.isRightToLeft()) {
    return false;
  }
  const QList<quint32> glyphs = run.glyphIndexes();
  const QList<QPointF> positions = run.positions();
  const qreal ascent = line.ascent();
  placed.reserve(static_cast<std::size_t>(glyphs.size()));
  TPlacedGlyph glyph;
  glyph.key.font = run.rawFont();
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    // Positions are whole 1/64 pixels, so these are exact.
    const qint64 at64X = qRound64(positions[i].x() * 64);
    const qint64 at64Y = qRound64((positions[i].y() - ascent) * 64);
    const qint64 wholeX = at64X >= 0 ? at64X / 64 : -((-at64X + 63) / 64);
    const qint64 wholeY = at64Y >= 0 ? at64Y / 64 : -((-at64Y + 63) / 64);
    glyph.key.glyph = glyphs[i];
    glyph.key.fractionX = static_cast<int>(at64X - wholeX * 64);
    glyph.key.fractionY = static_cast<int>(at64Y - wholeY * 64);
    glyph.originX = static_cast<int>(x + wholeX);
    glyph.originY = static_cast<int>(baseline + wholeY);
    placed.push_back(glyph);
  }
  return true;
}

// An anti-aliased glyph's coverage over the box (left, top, width, height) around its covered
// pixels, relative to its whole-pixel origin.
struct TGlyphCoverage {
  bool drawn = false; // false: the glyph reaches past every mask tried
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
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
    coverage.alpha.resize(static_cast<std::size_t>(coverage.width) * static_cast<std::size_t>(coverage.height));
    for (int v = 0; v < coverage.height; ++v) {
      std::memcpy(coverage.alpha.data() + static_cast<std::size_t>(v) * coverage.width, mask.constScanLine(y0 + v) + x0,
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

const TGlyphCoverage &KeptCoverage(const TGlyphKey &key) {
  return Kept(tKeptCoverages, key, DrawGlyphCoverageAlone);
}

} // namespace

bool StampGlyphsOfText(const QFont &font, const QString &text, int x, int baseline, const TBitRows &rows) {
  thread_local std::vector<TPlacedGlyph> placed;
  if (!PlaceGlyphs(font, text, x, baseline, placed)) {
    return false;
  }
  std::vector<const TGlyphPixels *> drawn;
  drawn.reserve(placed.size());
  for (const TPlacedGlyph &glyph : placed) {
    const TGlyphPixels &pixels = KeptGlyph(glyph.key);
    if (!pixels.drawn) {
      return false;
    }
    drawn.push_back(&pixels);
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

bool StampGlyphCoverageOfText(const QFont &font, const QString &text, int x, int baseline, QImage &coverage) {
  thread_local std::vector<TPlacedGlyph> placed;
  if (!PlaceGlyphs(font, text, x, baseline, placed)) {
    return false;
  }
  std::vector<const TGlyphCoverage *> drawn;
  drawn.reserve(placed.size());
  for (const TPlacedGlyph &glyph : placed) {
    const TGlyphCoverage &glyphCoverage = KeptCoverage(glyph.key);
    if (!glyphCoverage.drawn) {
      return false;
    }
    drawn.push_back(&glyphCoverage);
  }
  const int width = coverage.width();
  const int height = coverage.height();
  uchar *const bits = coverage.bits();
  const auto stride = static_cast<std::size_t>(coverage.bytesPerLine());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const TGlyphCoverage &glyph = *drawn[i];
    const int boxX = placed[i].originX + glyph.left;
    const int boxY = placed[i].originY + glyph.top;
    const int u0 = std::max(0, -boxX);
    const int u1 = std::min(glyph.width, width - boxX);
    for (int v = std::max(0, -boxY); v < std::min(glyph.height, height - boxY); ++v) {
      BlendCoverage(glyph.alpha.data() + static_cast<std::size_t>(v) * glyph.width + u0,
                    bits + static_cast<std::size_t>(boxY + v) * stride + boxX + u0, u1 - u0);
    }
  }
  return true;
}
