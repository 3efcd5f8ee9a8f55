// A text's plan as a timeline, and the drawing of its planned pictures in every look.
#include "core/job/TextTimeline.h"

#include <algorithm>

#include "core/colour/ColourConversions.h"
#include "core/render/BmpWriter.h"
#include "core/render/SmoothPicture.h"

namespace {

// The smallest rectangle holding both. Right and bottom are the last column and line inside the
// rectangle, so widths elsewhere are right - left + 1.
TDisplayRect Around(const TDisplayRect &a, const TDisplayRect &b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Needs at least one block, since the place starts from the first one. Starting from an empty
// rectangle instead would pull the corner at 0,0 into every part.
TSupPart PartOfBlocks(std::vector<TPlannedBlock> blocks) {
  TSupPart part;
  part.place = blocks.front().place;
  for (const TPlannedBlock &block : blocks) {
    part.place = Around(part.place, block.place);
  }
  // Moved only after the loop has read the places; the blocks are gone from the parameter
  // afterwards.
  part.blocks = std::move(blocks);
  return part;
}

} // namespace

// Splits at one gap at most, so an entry gives one part or two, the upper one first. The blocks
// are sorted by their top line on a copy and the plan's entry is left alone.
std::vector<TSupPart> SupPartsOf(const TPlannedEntry &entry) {
  // An entry without separate blocks becomes a single block with the entry's own layout and place,
  // so the drawing functions can rely on a part having at least one block.
  if (entry.blocks.empty()) {
    TPlannedBlock block;
    block.number = entry.number;
    block.prepared = entry.prepared;
    block.place = entry.place;
    return {PartOfBlocks({block})};
  }
  std::vector<TPlannedBlock> blocks = entry.blocks;
  // The gap search below needs the blocks from top to bottom. The stable sort keeps blocks with
  // the same top line in the plan's order, which decides what is drawn over what.
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const TPlannedBlock &a, const TPlannedBlock &b) { return a.place.top < b.place.top; });
  // The widest run of clear lines between the blocks above and those below.
  std::size_t split = 0;
  int widestGap = 0;
  int bottom = blocks.front().place.bottom;
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    // Counts the clear lines between: a bottom of 99 and a next top of 110 leave 10. Touching
    // blocks give 0 and overlapping ones a negative number, and neither is ever a place to split.
    // Of equal gaps the uppermost wins.
    const int gap = blocks[i].place.top - bottom - 1;
    if (gap > widestGap) {
      widestGap = gap;
      split = i;
    }
    // The lowest line reached so far, not the last block's bottom: a tall block may reach below a
    // shorter one that starts later, and a gap measured from the shorter one would cut through it.
    bottom = std::max(bottom, blocks[i].place.bottom);
  }
  // Index 0 cannot be a split, as the search starts at 1, so it serves as "no clear line found".
  if (split == 0) {
    TSupPart whole = PartOfBlocks(std::move(blocks));
    // The whole picture keeps the place the plan gave it, which need not equal the rectangle
    // around its blocks.
    whole.place = entry.place;
    return {whole};
  }
  std::vector<TPlannedBlock> lower(blocks.begin() + static_cast<std::ptrdiff_t>(split), blocks.end());
  blocks.resize(split);
  return {PartOfBlocks(std::move(blocks)), PartOfBlocks(std::move(lower))};
}

// Draws each block alone and copies it into the part's picture by its offset from the part's
// corner. The copy is not clipped, so a block's place must lie inside the part's and its drawing
// must be no larger than its place.
QImage DrawSupPart(const TSupPart &part, TSupLook look) {
  const bool smooth = look == TSupLook::Smooth;
  const TPlannedBlock &first = part.blocks.front();
  // A single block that fills the part is already the finished picture. One smaller than its part
  // still goes through the copying below, to land at the right offset.
  if (part.blocks.size() == 1 && first.place == part.place) {
    return smooth ? DrawSmoothPreparedSubtitle(first.prepared) : DrawPreparedSubtitle(first.prepared).picture;
  }
  std::vector<QImage> drawings;
  for (const TPlannedBlock &block : part.blocks) {
    drawings.push_back(smooth ? DrawSmoothPreparedSubtitle(block.prepared)
                              : DrawPreparedSubtitle(block.prepared).picture);
  }
  const int width = part.place.right - part.place.left + 1;
  const int height = part.place.bottom - part.place.top + 1;
  const uchar empty = smooth ? 0 : kIndexBackground;
  QImage picture(width, height, QImage::Format_Indexed8);
  // The ids are copied unchanged, so every block must use the same palette; the first drawing's
  // table then serves for all.
  picture.setColorTable(drawings.front().colorTable());
  picture.fill(empty);
  for (std::size_t i = 0; i < part.blocks.size(); ++i) {
    const TPlannedBlock &block = part.blocks[i];
    const QImage &drawn = drawings[i];
    const int left = block.place.left - part.place.left;
    const int top = block.place.top - part.place.top;
    for (int y = 0; y < drawn.height(); ++y) {
      const uchar *from = drawn.constScanLine(y);
      uchar *to = picture.scanLine(top + y) + left;
      for (int x = 0; x < drawn.width(); ++x) {
        // Background pixels are skipped so that where two blocks' rectangles overlap, the later
        // one does not wipe out the earlier one's text.
        if (from[x] != empty) {
          to[x] = from[x];
        }
      }
    }
  }
  return picture;
}

bool HasShadowOrBox(const TPlannedEntry &entry) {
  const TRenderSettings &settings = PlannedSettings(entry);
  return settings.shadowOffset > 0 || settings.box != TBoxMode::None;
}

namespace {

// Lays a colour of opacity alpha over an RGBA8888 pixel that is not premultiplied.
void LayOver(uchar *pixel, const RGBBytes &colour, int alpha) {
  // Besides saving work, this keeps total above zero: with alpha 0 over a fully transparent pixel
  // the division below would be by zero.
  if (alpha <= 0) {
    return;
  }
  const int under = pixel[3];
  const int below = under * (255 - alpha); // the pixel's own share, in 255ths of 255ths
  const int total = alpha * 255 + below;
  const auto mix = [&](int over, int was) {
    // The mean of both colours weighted by their shares, rounded by the added half. White at alpha
    // 128 over opaque black: below = 32385, total = 65025, result 128. Over a transparent pixel
    // below is 0, so the colour comes out unchanged.
    return static_cast<uchar>((over * alpha * 255 + was * below + total / 2) / total);
  };
  pixel[0] = mix(colour.R, pixel[0]);
  pixel[1] = mix(colour.G, pixel[1]);
  pixel[2] = mix(colour.B, pixel[2]);
  pixel[3] = static_cast<uchar>((total + 127) / 255);
}

// Takes the coverage from the smooth drawing, whose bytes are indexes into inks.shades, and lays
// the layers from back to front. The order matters: each LayOver covers what is already there, so
// boxes come first and text last.
QImage DrawSmoothLookedBlock(const TPreparedSubtitle &prepared, const TSmoothInks &inks) {
  const QImage shades = DrawSmoothPreparedSubtitle(prepared);
  const int width = shades.width();
  const int height = shades.height();
  QImage picture(width, height, QImage::Format_RGBA8888);
  picture.fill(Qt::transparent);
  const QRgb *shadeOf = inks.shades.constData();
  const TSubtitleLayout &layout = prepared.layout;
  const RGBBytes box = ColorToRGBBytes(inks.box);
  for (int i = 0; i < layout.boxCount; ++i) {
    const TDisplayRect &rect = layout.boxes[static_cast<std::size_t>(i)];
    // The layout's boxes may reach past the picture, so both loops are cut to it; the rectangle's
    // last line and column are included.
    for (int y = std::max(rect.top, 0); y <= std::min(rect.bottom, height - 1); ++y) {
      uchar *row = picture.scanLine(y);
      for (int x = std::max(rect.left, 0); x <= std::min(rect.right, width - 1); ++x) {
        LayOver(row + 4 * x, box, inks.boxAlpha);
      }
    }
  }
  const int offset = prepared.settings.shadowOffset;
  // Each shadow pixel takes the coverage found offset lines up and offset columns left: with an
  // offset of 3, pixel 10,10 reads 7,7. Starting at offset keeps that read inside the drawing, and
  // what would fall beyond the right and bottom edges is cut.
  if (offset > 0) {
    const RGBBytes shadow = ColorToRGBBytes(inks.shadow);
    for (int y = offset; y < height; ++y) {
      const uchar *from = shades.constScanLine(y - offset);
      uchar *row = picture.scanLine(y);
      for (int x = offset; x < width; ++x) {
        LayOver(row + 4 * x, shadow, qAlpha(shadeOf[from[x - offset]]));
      }
    }
  }
  for (int y = 0; y < height; ++y) {
    const uchar *from = shades.constScanLine(y);
    uchar *row = picture.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const QRgb shade = shadeOf[from[x]];
      LayOver(row + 4 * x, RGBBytes{qRed(shade), qGreen(shade), qBlue(shade)}, qAlpha(shade));
    }
  }
  return picture;
}

} // namespace

// Puts the blocks together as DrawSupPart does, but with their opacity: a half-transparent box
// over another block lets it show through. Blocks must lie inside the part here too, as nothing is
// clipped.
QImage DrawSmoothLookedPart(const TSupPart &part, const TSmoothInks &inks) {
  const TPlannedBlock &first = part.blocks.front();
  if (part.blocks.size() == 1 && first.place == part.place) {
    return DrawSmoothLookedBlock(first.prepared, inks);
  }
  QImage picture(part.place.right - part.place.left + 1, part.place.bottom - part.place.top + 1,
                 QImage::Format_RGBA8888);
  picture.fill(Qt::transparent);
  for (const TPlannedBlock &block : part.blocks) {
    const QImage drawn = DrawSmoothLookedBlock(block.prepared, inks);
    const int left = block.place.left - part.place.left;
    const int top = block.place.top - part.place.top;
    for (int y = 0; y < drawn.height(); ++y) {
      const uchar *from = drawn.constScanLine(y);
      uchar *to = picture.scanLine(top + y) + 4 * left;
      for (int x = 0; x < drawn.width(); ++x) {
        const uchar *pixel = from + 4 * x;
        // Where nothing has been laid yet the pixel is taken over exactly, colour and alpha, so
        // putting blocks together does not change a block that stands alone.
        LayOver(to + 4 * x, RGBBytes{pixel[0], pixel[1], pixel[2]}, pixel[3]);
      }
    }
  }
  return picture;
}

namespace {

// Holds references only, so the plan's entry and the inks must outlive it. Nothing is drawn until
// Draw is called, and Draw changes no member, so it can be asked for several looks.
class TTextDrawing : public TItemDrawing {
public:
  TTextDrawing(const TPlannedEntry &entry, const TSmoothInks &inks) : m_entry(entry), m_inks(inks) {}

  std::vector<TTimelinePart> Draw(TDrawLook look) const override {
    std::vector<TTimelinePart> drawn;
    // The DVD look draws the entry as one picture at the entry's place; it is not split by
    // SupPartsOf.
    if (look == TDrawLook::Dvd) {
      TSubtitlePicture picture = DrawPlannedEntry(m_entry);
      TTimelinePart part;
      part.place = m_entry.place;
      part.kind = TPictureKind::Keys;
      part.inks = picture.inks;
      part.picture = std::move(picture.picture);
      drawn.push_back(std::move(part));
      return drawn;
    }
    // Shadow and box call for full colour in the smooth look only; the four-colour look keeps
    // palette ids and passes the box on through its inks.
    const bool fullColour = look == TDrawLook::Smooth && HasShadowOrBox(m_entry);
    for (const TSupPart &supPart : SupPartsOf(m_entry)) {
      TTimelinePart part;
      part.place = supPart.place;
      if (fullColour) {
        part.kind = TPictureKind::Colour;
        part.picture = DrawSmoothLookedPart(supPart, m_inks);
      } else if (look == TDrawLook::Smooth) {
        part.kind = TPictureKind::Shades;
        part.picture = DrawSupPart(supPart, TSupLook::Smooth);
      } else {
        part.kind = TPictureKind::Keys;
        part.inks = InksOfBox(PlannedSettings(m_entry).box);
        part.picture = DrawSupPart(supPart, TSupLook::FourColours);
      }
      drawn.push_back(std::move(part));
    }
    return drawn;
  }

private:
  const TPlannedEntry &m_entry;
  const TSmoothInks &m_inks;
};

} // namespace

// Keeps references to the track's entries and to the inks, so both must outlive the timeline, and
// the entries must not be added to or moved meanwhile. The track number is not checked and must be
// below plan.tracks.size().
TTextTimeline::TTextTimeline(const TJobPlan &plan, std::size_t track, const TSmoothInks &inks)
    : TTimeline(plan.tracks[track].fileName, plan.tracks[track].lang, plan.frameRate, plan.forced),
      m_entries(plan.tracks[track].entries), m_inks(inks) {
  m_items.reserve(m_entries.size());
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const TPlannedEntry &entry = m_entries[i];
    TTimelineItem item;
    item.index = i;
    item.startFrame = entry.startFrame;
    item.endFrame = entry.endFrame;
    item.place = entry.place;
    item.number = entry.number;
    item.shown = entry.shown;
    // Counts from 1, so the last item's progress equals the number of items.
    item.progress = i + 1;
    m_items.push_back(std::move(item));
  }
}

// at() throws std::out_of_range for an index past the last entry. The reading position of Next is
// not touched, so drawings can be fetched in any order between its calls.
std::unique_ptr<const TItemDrawing> TTextTimeline::DrawingOf(std::size_t index) const {
  return std::make_unique<TTextDrawing>(m_entries.at(index), m_inks);
}

// Hands out one item per call, with its drawing still undrawn, and nothing once all are out, until
// Rewind sets the position back to the start.
std::optional<std::pair<TTimelineItem, std::unique_ptr<const TItemDrawing>>> TTextTimeline::Next() {
  if (m_next >= m_items.size()) {
    return std::nullopt;
  }
  const std::size_t index = m_next++;
  return std::make_pair(m_items[index], DrawingOf(index));
}
