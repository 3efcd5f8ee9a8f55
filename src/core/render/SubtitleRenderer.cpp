// The subtitle picture: font, measuring, the literal three-layer drawing and the fast stamped
// drawing that gives the same pixels, and the job's BMP.
#include "core/render/SubtitleRenderer.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/render/BmpWriter.h"
#include "core/render/CharsetDecoding.h"
#include "core/render/GlyphStamps.h"
#include "core/render/LineMetricsCache.h"

namespace {

// The two lines of an entry, decoded, read for markup and measured with one font.
struct TPreparedEntry {
  QFont font;
  TMarkedLine line1;
  TMarkedLine line2;
  TMarkedLine line3;
  TSubtitleLayout layout;
  int line1Width = 0;
  int line2Width = 0;
  int ascent = 0;
  int outlineWidth = 0;
  int shadowOffset = 0;
};

// MeasureLine through the run's cache: the fit check's measurement serves the layout again, and
// the glyphs its shaping placed serve the drawing where they can be kept.
TLineMetrics MeasureLineOnce(const QFont &font, const QString &text) {
  return CachedLineMetrics(font, text, [&](bool glyphsWanted) {
    TMeasuredLine measured;
    const QString shown = ShownText(text.isEmpty() ? QStringLiteral(" ") : text);
    if (glyphsWanted && shown.size() <= kMeasuredInOnePiece) {
      auto glyphs = std::make_unique<TLineGlyphs>();
      int width = 0;
      if (ShapeLineGlyphs(font, shown, width, *glyphs) && width < kLongestLineWidth) {
        const QFontMetrics metrics(font);
        measured.metrics = {width, metrics.ascent() + metrics.descent()};
        measured.glyphs = std::move(glyphs);
        return measured;
      }
    }
    measured.metrics = MeasureLine(font, text);
    return measured;
  });
}

// The glyphs kept when `text` was measured in `font`, or null; this thread's copy, good until the
// next call.
const TLineGlyphs *KeptGlyphsOf(const QFont &font, const QString &text) {
  thread_local TLineGlyphs kept;
  return KeptLineGlyphs(font, text, kept) ? &kept : nullptr;
}

// Stamps one run of a line, from the glyphs kept when it was measured if there are any.
bool StampRun(const QFont &font, const QString &text, int x, int baseline, const TBitRows &rows) {
  return StampGlyphsOfText(font, ShownText(text), x, baseline, rows, KeptGlyphsOf(font, text));
}

// The settings' font with a run's style flags added.
QFont RunFont(const QFont &font, TStyleSet style) {
  if (style == 0) {
    return font;
  }
  QFont styled = font;
  styled.setBold(font.bold() || (style & kStyleBold) != 0);
  styled.setItalic(font.italic() || (style & kStyleItalic) != 0);
  styled.setUnderline(font.underline() || (style & kStyleUnderline) != 0);
  return styled;
}

// A marked line's width: the runs' advances one after another, each in its own font; its height
// is the settings' font's. An empty line measures as a space.
TLineMetrics MeasureMarkedLine(const QFont &font, const TMarkedLine &line) {
  if (line.runs.empty()) {
    return MeasureLineOnce(font, QString());
  }
  if (line.runs.size() == 1 && line.runs.front().style == 0) {
    return MeasureLineOnce(font, line.runs.front().text);
  }
  TLineMetrics metrics = MeasureLineOnce(font, QString());
  long long width = 0;
  for (const TMarkupRun &run : line.runs) {
    width += MeasureLineOnce(RunFont(font, run.style), run.text).width;
  }
  metrics.width = static_cast<int>(std::min<long long>(width, kLongestLineWidth));
  return metrics;
}

TMarkedEntry DecodeEntry(const std::string &text1, const std::string &text2, const TRenderSettings &settings,
                         const QFont &font) {
  return ParseMarkup(DecodeSubtitleText(text1, settings.charset, &font, settings.textEncoding),
                     DecodeSubtitleText(text2, settings.charset, &font, settings.textEncoding), settings.markup);
}

// The font objects of a prepared subtitle, made on the thread that draws it.
TPreparedEntry WithFont(const TPreparedSubtitle &prepared) {
  TPreparedEntry entry;
  entry.font = MakeSubtitleFont(prepared.settings);
  entry.line1 = prepared.line1;
  entry.line2 = prepared.line2;
  entry.line3 = prepared.line3;
  entry.layout = prepared.layout;
  entry.line1Width = prepared.line1Width;
  entry.line2Width = prepared.line2Width;
  entry.ascent = QFontMetrics(entry.font).ascent();
  entry.outlineWidth = prepared.settings.outlineWidth;
  entry.shadowOffset = prepared.settings.shadowOffset;
  return entry;
}

TPreparedEntry PrepareEntry(const std::string &text1, const std::string &text2, const TRenderSettings &settings) {
  return WithFont(PrepareSubtitle(text1, text2, settings));
}

TSubtitlePicture MakeResult(const TPreparedEntry &entry, QImage picture, const TPictureInks &inks) {
  TSubtitlePicture result;
  result.inks = inks;
  result.picture = std::move(picture);
  result.layout = entry.layout;
  result.displayRect = entry.layout.displayRect;
  result.line1Width = entry.line1Width;
  result.line2Width = entry.line2Width;
  return result;
}

QImage BackgroundPicture(const TSubtitleLayout &layout, const TPictureInks &inks) {
  QImage picture(layout.pictureWidth, layout.pictureHeight, QImage::Format_Indexed8);
  picture.setColorTable(KeyColourTable());
  picture.fill(inks.FillIndex());
  return picture;
}

// A line of the entry with its drawing block's top-left in the picture.
struct TPlacedLine {
  const TMarkedLine &text;
  int left;
  int top;
};

std::vector<TPlacedLine> PlacedLines(const TPreparedEntry &entry) {
  const TSubtitleLayout &layout = entry.layout;
  std::vector<TPlacedLine> lines = {{entry.line1, layout.line1Left, layout.line1Top},
                                    {entry.line2, layout.line2Left, layout.line2Top}};
  if (layout.hasLine3) {
    lines.push_back({entry.line3, layout.line3Left, layout.line3Top});
  }
  return lines;
}

void PreparePainter(QPainter &painter, const QFont &font) {
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setFont(font);
}

// "Draw text T at (x, y)": the character cell's top-left at (x, y), glyph pixels only; the runs
// of a marked line follow one another on one baseline, each in its own font and as wide as it
// measures.
void DrawTextAt(QPainter &painter, const TPreparedEntry &entry, const TMarkedLine &line, int x, int y) {
  if (line.runs.size() == 1 && line.runs.front().style == 0) {
    painter.drawText(QPoint(x, y + entry.ascent), ShownText(line.runs.front().text));
    return;
  }
  for (const TMarkupRun &run : line.runs) {
    const QFont font = RunFont(entry.font, run.style);
    painter.setFont(font);
    painter.drawText(QPoint(x, y + entry.ascent), ShownText(run.text));
    x += MeasureLineOnce(font, run.text).width;
  }
  painter.setFont(entry.font);
}

// The reference drawing: every copy of the text drawn with the painter, in the layers' order:
// the boxes, every line's shadow, then each line's outline, ring and text.
QImage DrawLiteral(const TPreparedEntry &entry, const TPictureInks &inks) {
  const TSubtitleLayout &layout = entry.layout;
  const QList<QRgb> &keys = KeyColourTable();
  QImage picture(layout.pictureWidth, layout.pictureHeight, QImage::Format_RGB32);
  picture.fill(keys[inks.FillIndex()]);
  {
    QPainter painter(&picture);
    PreparePainter(painter, entry.font);
    for (int i = 0; i < layout.boxCount; ++i) {
      const TDisplayRect &box = layout.boxes[i];
      painter.fillRect(QRect(box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1),
                       QColor(keys[inks.IndexOf(TInk::Box)]));
    }
    const int w = entry.outlineWidth;
    const int n = entry.shadowOffset;
    const std::vector<TPlacedLine> lines = PlacedLines(entry);
    const auto drawBlock = [&](const TPlacedLine &line, int shift) {
      for (int dx = 0; dx <= 2 * w; ++dx) {
        for (int dy = 0; dy <= 2 * w; ++dy) {
          DrawTextAt(painter, entry, line.text, line.left + dx + shift, line.top + dy + shift);
        }
      }
    };
    painter.setPen(QColor(0, 0, 0));
    for (const TPlacedLine &line : lines) {
      if (n > 0) {
        drawBlock(line, n);
      }
    }
    for (const TPlacedLine &line : lines) {
      painter.setPen(QColor(0, 0, 0));
      drawBlock(line, 0);
      painter.setPen(QColor(keys[inks.IndexOf(TInk::Antialias)]));
      for (int dx = w - 1; dx <= w + 1; ++dx) {
        for (int dy = w - 1; dy <= w + 1; ++dy) {
          DrawTextAt(painter, entry, line.text, line.left + dx, line.top + dy);
        }
      }
      painter.setPen(QColor(0, 0, 255));
      DrawTextAt(painter, entry, line.text, line.left + w, line.top + w);
    }
  }
  return ConvertToKeyIndexed(picture);
}

// A two-level picture packed 64 pixels to a word, bit x % 64 of word x / 64.
class TBitPlane {
public:
  TBitPlane(int width, int height)
      : m_width(width), m_height(height), m_wordsPerRow((width + 63) / 64),
        m_bits(static_cast<std::size_t>(m_wordsPerRow) * static_cast<std::size_t>(height), 0) {}

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int WordsPerRow() const { return m_wordsPerRow; }
  const std::uint64_t *RowWords(int y) const { return Row(y); }
  std::uint64_t *MutableRowWords(int y) { return Row(y); }
  void Clear() { std::fill(m_bits.begin(), m_bits.end(), 0); }

  // Rows [FirstRow(), EndRow()) may hold set pixels; the rest are clear.
  int FirstRow() const { return m_firstRow; }
  int EndRow() const { return m_endRow; }
  // Finds those rows after the bits were set from outside.
  void FindSetRows() {
    m_firstRow = m_height;
    m_endRow = 0;
    for (int y = 0; y < m_height; ++y) {
      const std::uint64_t *words = Row(y);
      if (std::any_of(words, words + m_wordsPerRow, [](std::uint64_t word) { return word != 0; })) {
        m_firstRow = std::min(m_firstRow, y);
        m_endRow = y + 1;
      }
    }
    if (m_endRow == 0) {
      m_firstRow = 0;
    }
  }

  // Every set pixel grows into the (2r + 1) x (2r + 1) square around it.
  TBitPlane Dilated(int radius) const {
    TBitPlane horizontal = *this;
    for (int y = m_firstRow; y < m_endRow; ++y) {
      std::uint64_t *words = horizontal.Row(y);
      for (int step = 0; step < radius; ++step) {
        std::uint64_t previous = 0;
        for (int i = 0; i < m_wordsPerRow; ++i) {
          const std::uint64_t word = words[i];
          const std::uint64_t next = i + 1 < m_wordsPerRow ? words[i + 1] : 0;
          words[i] = word | (word << 1) | (previous >> 63) | (word >> 1) | (next << 63);
          previous = word;
        }
      }
    }
    TBitPlane result = horizontal;
    if (m_endRow == 0) {
      return result;
    }
    result.m_firstRow = std::max(0, m_firstRow - radius);
    result.m_endRow = std::min(m_height, m_endRow + radius);
    for (int y = result.m_firstRow; y < result.m_endRow; ++y) {
      std::uint64_t *words = result.Row(y);
      for (int from = std::max(m_firstRow, y - radius); from < std::min(m_endRow, y + radius + 1); ++from) {
        if (from == y) {
          continue;
        }
        const std::uint64_t *other = horizontal.Row(from);
        for (int i = 0; i < m_wordsPerRow; ++i) {
          words[i] |= other[i];
        }
      }
    }
    return result;
  }

private:
  std::uint64_t *Row(int y) { return m_bits.data() + static_cast<std::size_t>(y) * m_wordsPerRow; }
  const std::uint64_t *Row(int y) const { return m_bits.data() + static_cast<std::size_t>(y) * m_wordsPerRow; }

  int m_width;
  int m_height;
  int m_wordsPerRow;
  std::vector<std::uint64_t> m_bits;
  int m_firstRow = 0;
  int m_endRow = 0;
};

// Two 32-bit mask pixels in one word (the first in the low half on a little-endian machine): the
// high bit of each one's blue byte, where a glyph pixel (white) differs from the background (black).
constexpr std::uint64_t kBlueHighBits = 0x0000008000000080ULL;
constexpr std::uint64_t kBlueHighBitsShifted = kBlueHighBits >> 7;

// One mask row (white glyph pixels on black, 32 bits each) as plane words, 64 pixels to a word,
// eight pixels at a step; a step without glyph pixels costs one test.
void PackMaskRow(const QRgb *pixels, int width, std::uint64_t *words) {
  int x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 8 <= width; x += 8) {
      std::uint64_t pairs[4];
      std::memcpy(pairs, pixels + x, sizeof pairs);
      if (((pairs[0] | pairs[1] | pairs[2] | pairs[3]) & kBlueHighBits) == 0) {
        continue;
      }
      std::uint64_t eight = 0;
      for (int k = 0; k < 4; ++k) {
        const std::uint64_t pair = (pairs[k] >> 7) & kBlueHighBitsShifted;
        eight |= ((pair | (pair >> 31)) & 3) << (2 * k);
      }
      words[x >> 6] |= eight << (x & 63);
    }
  }
  for (; x < width; ++x) {
    words[x >> 6] |= static_cast<std::uint64_t>((pixels[x] >> 7) & 1) << (x & 63);
  }
}

// The glyph pixels of one line drawn with the painter at its text position on a mask of the
// plane's size, packed into the plane.
void PaintGlyphPlane(TBitPlane &plane, const TPreparedEntry &entry, const TMarkedLine &text, int x, int y) {
  // 32-bit pixels: the painter blits two-level glyphs straight into them, where an 8-bit mask
  // takes its slow general path for every glyph row.
  QImage mask(plane.Width(), plane.Height(), QImage::Format_RGB32);
  mask.fill(qRgb(0, 0, 0));
  {
    QPainter painter(&mask);
    PreparePainter(painter, entry.font);
    painter.setPen(QColor(255, 255, 255));
    DrawTextAt(painter, entry, text, x, y);
  }
  for (int row = 0; row < plane.Height(); ++row) {
    PackMaskRow(reinterpret_cast<const QRgb *>(mask.constScanLine(row)), plane.Width(), plane.MutableRowWords(row));
  }
}

// The glyph pixels of one line drawn once at its text position, on a plane that extends the
// picture by marginX pixels left and right and marginY above and below, so that copies shifted
// back into the picture are whole. The runs are stamped from kept glyphs where they can be
// (DrawTextAt's places, the same pixels), else the painter draws the line.
TBitPlane GlyphPlane(const TPreparedEntry &entry, const TMarkedLine &text, int textX, int textY, int marginX,
                     int marginY) {
  const TSubtitleLayout &layout = entry.layout;
  TBitPlane plane(layout.pictureWidth + 2 * marginX, layout.pictureHeight + 2 * marginY);
  const TBitRows rows{plane.MutableRowWords(0), plane.WordsPerRow(), plane.Width(), plane.Height()};
  const int x = textX + marginX;
  const int y = textY + marginY;
  bool stamped = true;
  if (text.runs.size() == 1 && text.runs.front().style == 0) {
    stamped = StampRun(entry.font, text.runs.front().text, x, y + entry.ascent, rows);
  } else {
    int runX = x;
    for (const TMarkupRun &run : text.runs) {
      const QFont font = RunFont(entry.font, run.style);
      stamped = StampRun(font, run.text, runX, y + entry.ascent, rows);
      if (!stamped) {
        break;
      }
      runX += MeasureLineOnce(font, run.text).width;
    }
  }
  if (!stamped) {
    plane.Clear();
    PaintGlyphPlane(plane, entry, text, x, y);
  }
  plane.FindSetRows();
  return plane;
}

// Bits 8 x group to 8 x group + 7 of a plane word: the pixels of one 8-pixel group.
unsigned GroupBits(std::uint64_t word, int group) {
  return static_cast<unsigned>(word >> (8 * group)) & 0xFF;
}

// For each 8-bit pattern, the word whose byte k (in memory order) is 1 where bit k is set.
struct TByteLanes {
  std::uint64_t ofBits[256];
};

constexpr TByteLanes MakeByteLanes() {
  TByteLanes lanes{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    std::uint64_t word = 0;
    for (int k = 0; k < 8; ++k) {
      if ((bits >> k) & 1) {
        const int shift = std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k;
        word |= std::uint64_t{1} << shift;
      }
    }
    lanes.ofBits[bits] = word;
  }
  return lanes;
}

constexpr TByteLanes kByteLanes = MakeByteLanes();

// The indices the three layers of a line are stamped in.
struct TLayerIndices {
  std::uint8_t text = kIndexText;
  std::uint8_t ring = kIndexAntialias;
  std::uint8_t outline = kIndexOutline;
};

// Writes one 8-pixel group: covered pixels take text, ring or outline, the rest keep theirs.
void StampGroup(uchar *out, int count, unsigned glyph, unsigned ring, unsigned covered, const TLayerIndices &indices) {
  const std::uint64_t *lanes = kByteLanes.ofBits;
  const std::uint64_t keep = ~(lanes[covered] * 0xFF);
  const std::uint64_t value =
      lanes[glyph] * indices.text | lanes[ring & ~glyph] * indices.ring | lanes[covered & ~ring] * indices.outline;
  if (count == 8) {
    std::uint64_t pixels;
    std::memcpy(&pixels, out, sizeof pixels);
    pixels = (pixels & keep) | value;
    std::memcpy(out, &pixels, sizeof pixels);
    return;
  }
  for (int k = 0; k < count; ++k) {
    if ((covered >> k) & 1) {
      out[k] = glyph >> k & 1 ? indices.text : ring >> k & 1 ? indices.ring : indices.outline;
    }
  }
}

// For each 8-pixel pattern, the words StampLine lays whole groups with: the layers nest (text
// inside ring inside outline), so a group's pixels are the outline's where covered, changed to
// the ring's where the ring is and to the text's where the text is.
struct TLayerLanes {
  std::uint64_t keep[256];    // the picture's pixels kept: those not covered
  std::uint64_t outline[256]; // the outline index where covered
  std::uint64_t toRing[256];  // outline ^ ring where the ring is
  std::uint64_t toText[256];  // ring ^ text where the text is
};

// This thread's lanes of the layer indices (a job uses one or two sets of them).
const TLayerLanes &LanesOf(const TLayerIndices &indices) {
  struct TKnown {
    std::uint8_t text, ring, outline;
    std::unique_ptr<TLayerLanes> lanes;
  };
  thread_local std::vector<TKnown> known;
  for (const TKnown &k : known) {
    if (k.text == indices.text && k.ring == indices.ring && k.outline == indices.outline) {
      return *k.lanes;
    }
  }
  auto lanes = std::make_unique<TLayerLanes>();
  for (unsigned bits = 0; bits < 256; ++bits) {
    const std::uint64_t ones = kByteLanes.ofBits[bits];
    lanes->keep[bits] = ~(ones * 0xFF);
    lanes->outline[bits] = ones * indices.outline;
    lanes->toRing[bits] = ones * static_cast<std::uint8_t>(indices.outline ^ indices.ring);
    lanes->toText[bits] = ones * static_cast<std::uint8_t>(indices.ring ^ indices.text);
  }
  if (known.size() >= 8) {
    known.erase(known.begin());
  }
  known.push_back({indices.text, indices.ring, indices.outline, std::move(lanes)});
  return *known.back().lanes;
}

// Lays the eight pixels at `at`: the covered ones take the outline's, ring's or text's index.
void LayWholeGroup(uchar *at, unsigned covered, unsigned ring, unsigned glyph, const TLayerLanes &lanes) {
  std::uint64_t pixels;
  std::memcpy(&pixels, at, sizeof pixels);
  pixels = (pixels & lanes.keep[covered]) | (lanes.outline[covered] ^ lanes.toRing[ring] ^ lanes.toText[glyph]);
  std::memcpy(at, &pixels, sizeof pixels);
}

// The literal layers as set operations: the black block is the glyph plane grown by W, the red
// ring the plane grown by 1, the blue text the plane itself; later layers cover earlier ones.
void StampLine(QImage &picture, const TPreparedEntry &entry, const TMarkedLine &text, int left, int top,
               int outlineWidth, const TLayerIndices &indices) {
  if (text.runs.empty()) {
    return;
  }
  const int marginY = std::max(outlineWidth, 1) + 1;
  // Whole bytes to the left, so that each 8-pixel group of the picture is one byte of a plane word.
  const int marginX = (marginY + 7) / 8 * 8;
  const TBitPlane glyphs = GlyphPlane(entry, text, left + outlineWidth, top + outlineWidth, marginX, marginY);
  // Growing by W is growing by 1, then by W - 1.
  const TBitPlane ring = glyphs.Dilated(1);
  const TBitPlane outline = outlineWidth >= 1 ? ring.Dilated(outlineWidth - 1) : glyphs;
  const int width = picture.width();
  const int height = picture.height();
  const int firstRow = std::max(0, std::min(ring.FirstRow(), outline.FirstRow()) - marginY);
  const int endRow = std::min(height, std::max(ring.EndRow(), outline.EndRow()) - marginY);
  const TLayerLanes &lanes = LanesOf(indices);
  for (int y = firstRow; y < endRow; ++y) {
    uchar *out = picture.scanLine(y);
    const std::uint64_t *glyphRow = glyphs.RowWords(y + marginY);
    const std::uint64_t *ringRow = ring.RowWords(y + marginY);
    const std::uint64_t *outlineRow = outline.RowWords(y + marginY);
    for (int word = 0; word < glyphs.WordsPerRow(); ++word) {
      const std::uint64_t coveredWord = outlineRow[word] | ringRow[word];
      if (coveredWord == 0) {
        continue;
      }
      const int wordX = word * 64 - marginX;
      if (wordX >= 0 && wordX + 64 <= width) {
        // All 64 pixels inside the picture: each covered group laid as one word.
        for (int group = 0; group < 8; ++group) {
          const unsigned covered = GroupBits(coveredWord, group);
          if (covered == 0) {
            continue;
          }
          LayWholeGroup(out + wordX + 8 * group, covered, GroupBits(ringRow[word], group),
                        GroupBits(glyphRow[word], group), lanes);
        }
        continue;
      }
      for (int group = 0; group < 8; ++group) {
        const int x = wordX + 8 * group;
        const unsigned covered = GroupBits(coveredWord, group);
        // The margins are whole groups: a group starts inside the picture or lies outside it.
        if (covered == 0 || x < 0 || x >= width) {
          continue;
        }
        if (x + 8 <= width) {
          LayWholeGroup(out + x, covered, GroupBits(ringRow[word], group), GroupBits(glyphRow[word], group), lanes);
          continue;
        }
        const unsigned inPicture = (1u << std::min(8, width - x)) - 1;
        StampGroup(out + x, std::min(8, width - x), GroupBits(glyphRow[word], group) & inPicture,
                   GroupBits(ringRow[word], group) & inPicture, covered & inPicture, indices);
      }
    }
  }
}

QImage DrawFast(const TPreparedEntry &entry, const TPictureInks &inks) {
  const TSubtitleLayout &layout = entry.layout;
  QImage picture = BackgroundPicture(layout, inks);
  const auto boxIndex = static_cast<uchar>(inks.IndexOf(TInk::Box));
  for (int i = 0; i < layout.boxCount; ++i) {
    const TDisplayRect &box = layout.boxes[i];
    for (int y = std::max(0, box.top); y <= std::min(layout.pictureHeight - 1, box.bottom); ++y) {
      uchar *row = picture.scanLine(y);
      std::fill(row + std::max(0, box.left), row + std::min(layout.pictureWidth, box.right + 1), boxIndex);
    }
  }
  const std::vector<TPlacedLine> lines = PlacedLines(entry);
  const int w = entry.outlineWidth;
  if (entry.shadowOffset > 0) {
    const TLayerIndices shadow{kIndexOutline, kIndexOutline, kIndexOutline};
    for (const TPlacedLine &line : lines) {
      StampLine(picture, entry, line.text, line.left + entry.shadowOffset, line.top + entry.shadowOffset, w, shadow);
    }
  }
  const TLayerIndices layers{kIndexText, static_cast<std::uint8_t>(inks.IndexOf(TInk::Antialias)), kIndexOutline};
  for (const TPlacedLine &line : lines) {
    StampLine(picture, entry, line.text, line.left, line.top, w, layers);
  }
  return picture;
}

} // namespace

int FontPixelSize(int points) {
  // points * 96 / 72 = points * 4 / 3 never ends in an exact half, so plain rounding serves.
  const int numerator = points * 4;
  const int whole = numerator / 3;
  return numerator % 3 == 2 ? whole + 1 : whole;
}

QFont MakeSubtitleFont(const TRenderSettings &settings) {
  QFont font(QString::fromStdString(settings.fontName));
  font.setPixelSize(
      std::max(1, settings.fontPixelSize > 0 ? settings.fontPixelSize : FontPixelSize(settings.fontSize)));
  font.setBold((settings.style & kStyleBold) != 0);
  font.setItalic((settings.style & kStyleItalic) != 0);
  font.setUnderline((settings.style & kStyleUnderline) != 0);
  font.setStrikeOut((settings.style & kStyleStrikeOut) != 0);
  font.setStyleStrategy(QFont::NoAntialias);
  const int stretch = FontStretchOf(settings);
  if (stretch != 100) {
    // Asked for a narrower width, the font matcher would take a condensed face of the family
    // where there is one; the face of the full width, squeezed, keeps the design's shapes.
    font.setStyleName(QFontInfo(font).styleName());
    font.setStretch(stretch);
  }
  return font;
}

int FontStretchOf(const TRenderSettings &settings) {
  if (!settings.exactPixelAspect) {
    return settings.isWidescreen ? kWidescreenStretch : 100;
  }
  // The pixel's width over its height, as a fraction; the text is drawn at its inverse.
  const int across = settings.isWidescreen ? (settings.isPal ? 64 : 32) : (settings.isPal ? 16 : 8);
  const int down = settings.isWidescreen ? (settings.isPal ? 45 : 27) : (settings.isPal ? 15 : 9);
  return (200 * down + across) / (2 * across);
}

int TPictureInks::IndexOf(TInk ink) const {
  for (int index = 0; index < 4; ++index) {
    if (of[static_cast<std::size_t>(index)] == ink) {
      return index;
    }
  }
  return ink == TInk::Antialias ? kIndexOutline : -1;
}

int TPictureInks::FillIndex() const {
  const int clear = IndexOf(TInk::Clear);
  return clear >= 0 ? clear : IndexOf(TInk::Box);
}

TPictureInks InksOfBox(TBoxMode box) {
  TPictureInks inks;
  if (box != TBoxMode::None) {
    inks.of[kIndexBackground] = TInk::Box;
  }
  if (box == TBoxMode::Line) {
    inks.of[kIndexAntialias] = TInk::Clear;
  }
  return inks;
}

TLineMetrics MeasureLine(const QFont &font, const QString &text) {
  const QFontMetrics metrics(font);
  TLineMetrics result;
  result.height = metrics.ascent() + metrics.descent();
  const QString measured = ShownText(text.isEmpty() ? QStringLiteral(" ") : text);
  if (measured.size() <= kMeasuredInOnePiece) {
    result.width = std::min(metrics.horizontalAdvance(measured), kLongestLineWidth);
    return result;
  }
  // The text engine's fixed-point widths wrap past some millions of pixels: a very long line is
  // measured piece by piece, and its width stops at kLongestLineWidth.
  long long width = 0;
  for (qsizetype at = 0; at < measured.size() && width < kLongestLineWidth;) {
    qsizetype length = std::min<qsizetype>(kMeasuredInOnePiece, measured.size() - at);
    if (at + length < measured.size() && measured.at(at + length - 1).isHighSurrogate()) {
      --length; // a surrogate pair stays in one piece
    }
    width += metrics.horizontalAdvance(measured.mid(at, length));
    at += length;
  }
  result.width = static_cast<int>(std::min<long long>(width, kLongestLineWidth));
  return result;
}

QString ShownText(const QString &text) {
  QString shown = text;
  // A TAB is one character like any other: the text engine would jump to its next tab stop.
  shown.replace(QChar(u'\t'), kTabGlyph);
  return shown;
}

TLineWidths MeasureLineWidths(const std::string &text1, const std::string &text2, const TRenderSettings &settings) {
  const QFont font = MakeSubtitleFont(settings);
  const TMarkedEntry marked = DecodeEntry(text1, text2, settings, font);
  TLineWidths widths;
  widths.line1 = MeasureMarkedLine(font, marked.line1).width;
  widths.line2 = MeasureMarkedLine(font, marked.line2).width;
  return widths;
}

TPreparedSubtitle PrepareSubtitle(const std::string &text1, const std::string &text2, const TRenderSettings &settings,
                                  const std::string &text3) {
  TPreparedSubtitle prepared;
  prepared.settings = settings;
  const QFont font = MakeSubtitleFont(settings);
  TMarkedEntry marked = DecodeEntry(text1, text2, settings, font);
  prepared.line1 = std::move(marked.line1);
  prepared.line2 = std::move(marked.line2);
  const bool drawsLine3 = settings.maxLines >= 3 && !text3.empty();
  if (drawsLine3) {
    prepared.line3 =
        ParseMarkupLine(DecodeSubtitleText(text3, settings.charset, &font, settings.textEncoding), settings.markup);
  }
  const std::array<TLineMetrics, 3> metrics = {MeasureMarkedLine(font, prepared.line1),
                                               MeasureMarkedLine(font, prepared.line2),
                                               MeasureMarkedLine(font, prepared.line3)};
  // Markup alone makes no second line.
  const bool hasLine2 = settings.markup == TMarkupMode::Keep ? !text2.empty() : !prepared.line2.runs.empty();
  const bool hasLine3 = drawsLine3 && (settings.markup == TMarkupMode::Keep || !prepared.line3.runs.empty());
  // An entry's own {\anN} places it instead of the settings.
  const int alignment = marked.alignment != 0 ? marked.alignment : settings.alignment;
  const TLayoutLooks looks{settings.outlineWidth, settings.shadowOffset, settings.box, settings.boxPadding};
  prepared.layout = LayoutEntryLines(metrics, hasLine2, hasLine3, settings.lineGap, settings.bottomOffset,
                                     settings.marginH, alignment, settings.isPal, looks);
  if (marked.cue.set) {
    prepared.layout.cue = marked.cue;
    prepared.layout.displayRect =
        PlaceLayout(prepared.layout, kFrameWidth, FrameHeight(settings.isPal), settings.bottomOffset, settings.marginH);
  }
  prepared.line1Width = metrics[0].width;
  prepared.line2Width = metrics[1].width;
  prepared.line3Width = hasLine3 ? metrics[2].width : 0;
  return prepared;
}

TSubtitlePicture DrawPreparedSubtitle(const TPreparedSubtitle &prepared, TDrawMethod method) {
  const TPictureInks inks = InksOfBox(prepared.settings.box);
  const TPreparedEntry entry = WithFont(prepared);
  QImage picture = method == TDrawMethod::Fast ? DrawFast(entry, inks) : DrawLiteral(entry, inks);
  return MakeResult(entry, std::move(picture), inks);
}

QImage DrawTextCoverage(const TPreparedSubtitle &prepared) {
  TPreparedEntry entry = WithFont(prepared);
  const QFont measured = entry.font; // as the layout measured the lines, and kept their glyphs
  entry.font.setStyleStrategy(QFont::PreferAntialias);
  const TSubtitleLayout &layout = entry.layout;
  QImage coverage(layout.pictureWidth, layout.pictureHeight, QImage::Format_Alpha8);
  std::memset(coverage.bits(), 0, static_cast<std::size_t>(coverage.sizeInBytes()));
  const int w = prepared.settings.outlineWidth;
  // From the kept glyphs where they can vouch for every run, else with the painter.
  bool stamped = true;
  for (const TPlacedLine &line : PlacedLines(entry)) {
    int x = line.left + w;
    const int baseline = line.top + w + entry.ascent;
    for (const TMarkupRun &run : line.text.runs) {
      const QFont font = run.style == 0 ? entry.font : RunFont(entry.font, run.style);
      const QFont runMeasured = run.style == 0 ? measured : RunFont(measured, run.style);
      stamped = stamped && StampGlyphCoverageOfText(font, ShownText(run.text), x, baseline, coverage,
                                                    KeptGlyphsOf(runMeasured, run.text));
      if (line.text.runs.size() > 1) {
        // The run's width as the layout measured it.
        x += MeasureLineOnce(runMeasured, run.text).width;
      }
    }
  }
  if (stamped) {
    return coverage;
  }
  coverage.fill(0);
  QPainter painter(&coverage);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setFont(entry.font);
  painter.setPen(QColor(0, 0, 0, 255));
  for (const TPlacedLine &line : PlacedLines(entry)) {
    DrawTextAt(painter, entry, line.text, line.left + w, line.top + w);
  }
  painter.end();
  return coverage;
}

TSubtitlePicture DrawSubtitlePicture(const std::string &text1, const std::string &text2,
                                     const TRenderSettings &settings, TDrawMethod method) {
  return DrawPreparedSubtitle(PrepareSubtitle(text1, text2, settings), method);
}

TSubtitlePicture BlankSubtitlePicture(const std::string &text1, const std::string &text2,
                                      const TRenderSettings &settings) {
  const TPreparedEntry entry = PrepareEntry(text1, text2, settings);
  const TPictureInks inks = InksOfBox(settings.box);
  return MakeResult(entry, BackgroundPicture(entry.layout, inks), inks);
}

TSubtitlePicture RenderSubtitleBitmap(const std::string &text1, const std::string &text2,
                                      const TRenderSettings &settings, const std::string &bmpPath,
                                      TFileWriteMode writeMode) {
  TSubtitlePicture result = DrawSubtitlePicture(text1, text2, settings, TDrawMethod::Fast);
  if (!bmpPath.empty()) {
    WriteBmp8(result.picture, bmpPath, writeMode);
  }
  return result;
}

std::string SubtitlePictureFileName(int number) {
  return "Converted_" + std::to_string(number) + ".bmp";
}
