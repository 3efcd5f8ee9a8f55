// The Blu-ray writer: display sets of every planned entry, drawn and coded on every core.
#include "core/sup/SupWriter.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/colour/ColourModel.h"
#include "core/common/OrderedWork.h"
#include "core/common/StopRequest.h"
#include "core/render/BmpWriter.h"
#include "core/sup/PgsSegments.h"
#include "core/sup/PgsTimeline.h"

namespace {

// The stream goes to its file in pieces of about this size, through one reused buffer.
constexpr std::size_t kWriteChunk = 1 << 20;

TDisplayRect Around(const TDisplayRect &a, const TDisplayRect &b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

TSupPart PartOfBlocks(std::vector<TPlannedBlock> blocks) {
  TSupPart part;
  part.place = blocks.front().place;
  for (const TPlannedBlock &block : blocks) {
    part.place = Around(part.place, block.place);
  }
  part.blocks = std::move(blocks);
  return part;
}

} // namespace

std::span<const TSupFrame> SupFrames() {
  static constexpr TSupFrame kFrames[] = {{1920, 1080}, {1280, 720}, {720, 576}, {720, 480}};
  return kFrames;
}

std::optional<TSupFrame> SupFrameOfLines(int lines) {
  for (const TSupFrame &frame : SupFrames()) {
    if (frame.height == lines) {
      return frame;
    }
  }
  return std::nullopt;
}

std::string SupDoneMessage(const std::string &supPath) {
  return "All Done!\rThe generated Blu-ray subtitle file :\r" + supPath;
}

std::vector<TSupPart> SupPartsOf(const TPlannedEntry &entry) {
  if (entry.blocks.empty()) {
    TPlannedBlock block;
    block.number = entry.number;
    block.prepared = entry.prepared;
    block.place = entry.place;
    return {PartOfBlocks({block})};
  }
  std::vector<TPlannedBlock> blocks = entry.blocks;
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const TPlannedBlock &a, const TPlannedBlock &b) { return a.place.top < b.place.top; });
  // The widest run of clear lines between the blocks above and those below.
  std::size_t split = 0;
  int widestGap = 0;
  int bottom = blocks.front().place.bottom;
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    const int gap = blocks[i].place.top - bottom - 1;
    if (gap > widestGap) {
      widestGap = gap;
      split = i;
    }
    bottom = std::max(bottom, blocks[i].place.bottom);
  }
  if (split == 0) {
    TSupPart whole = PartOfBlocks(std::move(blocks));
    whole.place = entry.place;
    return {whole};
  }
  std::vector<TPlannedBlock> lower(blocks.begin() + static_cast<std::ptrdiff_t>(split), blocks.end());
  blocks.resize(split);
  return {PartOfBlocks(std::move(blocks)), PartOfBlocks(std::move(lower))};
}

QImage DrawSupPart(const TSupPart &part, TSupLook look) {
  const bool smooth = look == TSupLook::Smooth;
  const TPlannedBlock &first = part.blocks.front();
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
        if (from[x] != empty) {
          to[x] = from[x];
        }
      }
    }
  }
  return picture;
}

std::vector<TPgsPaletteEntry> SupPalette(TSupLook look, TColor text, TColor antialias, TColor outline,
                                         TColourStandard standard, TBoxMode box, TColor boxColour,
                                         std::uint8_t boxAlpha) {
  if (look == TSupLook::FourColours) {
    return SubtitlePgsPalette(text, antialias, outline, standard, box, boxColour, boxAlpha);
  }
  std::vector<TPgsPaletteEntry> palette;
  palette.reserve(kSmoothShadeCount);
  const auto &shades = SmoothShades();
  for (std::size_t id = 0; id < shades.size(); ++id) {
    const TSmoothColour colour = SmoothShadeColour(shades[id], text, antialias, outline);
    palette.push_back(PgsPaletteEntry(static_cast<std::uint8_t>(id), colour.colour, colour.alpha, standard));
  }
  return palette;
}

TSmoothInks SmoothInksOf(const IColourChoice &colours, const TLookColours &looks) {
  TSmoothInks inks;
  inks.text = colours.TextColor();
  inks.antialias = colours.AntialiasColor();
  inks.outline = colours.OutlineColor();
  inks.shadow = looks.shadow.value_or(inks.outline);
  inks.box = looks.box;
  inks.boxAlpha = static_cast<std::uint8_t>((std::clamp(looks.boxOpacity, 0, 100) * 255 + 50) / 100);
  inks.shades.reserve(kSmoothShadeCount);
  for (const TSmoothShade &shade : SmoothShades()) {
    const TSmoothColour colour = SmoothShadeColour(shade, inks.text, inks.antialias, inks.outline);
    const RGBBytes rgb = ColorToRGBBytes(colour.colour);
    inks.shades.push_back(qRgba(rgb.R, rgb.G, rgb.B, colour.alpha));
  }
  return inks;
}

bool HasShadowOrBox(const TPlannedEntry &entry) {
  const TRenderSettings &settings = PlannedSettings(entry);
  return settings.shadowOffset > 0 || settings.box != TBoxMode::None;
}

namespace {

// Lays a colour of opacity alpha over an RGBA8888 pixel that is not premultiplied.
void LayOver(uchar *pixel, const RGBBytes &colour, int alpha) {
  if (alpha <= 0) {
    return;
  }
  const int under = pixel[3];
  const int below = under * (255 - alpha); // the pixel's own share, in 255ths of 255ths
  const int total = alpha * 255 + below;
  const auto mix = [&](int over, int was) { return static_cast<uchar>((over * alpha * 255 + was * below + total / 2) / total); };
  pixel[0] = mix(colour.R, pixel[0]);
  pixel[1] = mix(colour.G, pixel[1]);
  pixel[2] = mix(colour.B, pixel[2]);
  pixel[3] = static_cast<uchar>((total + 127) / 255);
}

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
    for (int y = std::max(rect.top, 0); y <= std::min(rect.bottom, height - 1); ++y) {
      uchar *row = picture.scanLine(y);
      for (int x = std::max(rect.left, 0); x <= std::min(rect.right, width - 1); ++x) {
        LayOver(row + 4 * x, box, inks.boxAlpha);
      }
    }
  }
  const int offset = prepared.settings.shadowOffset;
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
        LayOver(to + 4 * x, RGBBytes{pixel[0], pixel[1], pixel[2]}, pixel[3]);
      }
    }
  }
  return picture;
}

TQuantisedParts QuantiseParts(const std::vector<QImage> &pictures, int maxColours) {
  // One picture of them all, one above the other, so that they share the palette.
  int width = 1;
  int height = 0;
  for (const QImage &picture : pictures) {
    width = std::max(width, picture.width());
    height += picture.height();
  }
  QImage stacked(width, std::max(height, 1), QImage::Format_RGBA8888);
  stacked.fill(Qt::transparent);
  int top = 0;
  for (const QImage &picture : pictures) {
    for (int y = 0; y < picture.height(); ++y) {
      std::copy_n(picture.constScanLine(y), 4 * picture.width(), stacked.scanLine(top + y));
    }
    top += picture.height();
  }
  const TQuantisedPicture quantised = QuantisePicture(stacked, maxColours);
  QList<QRgb> table;
  for (const TQuantisedColour &colour : quantised.palette) {
    table.push_back(qRgba(colour.red, colour.green, colour.blue, colour.alpha));
  }
  TQuantisedParts parts;
  parts.palette = quantised.palette;
  top = 0;
  for (const QImage &picture : pictures) {
    QImage indexed(picture.width(), picture.height(), QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < picture.height(); ++y) {
      const std::uint8_t *from = quantised.indices.data() + static_cast<std::size_t>(top + y) * width;
      std::copy_n(from, picture.width(), indexed.scanLine(y));
    }
    top += picture.height();
    parts.pictures.push_back(std::move(indexed));
  }
  return parts;
}

std::uint32_t SupEndTicks(std::int64_t endFrame, const TFrameRate &rate) {
  constexpr std::int64_t kTicksPerHundredth = kTicksPerSecond / 100;
  return static_cast<std::uint32_t>(FrameToHundredths(endFrame, rate, THundredthsRounding::Down) * kTicksPerHundredth);
}

std::unique_ptr<TOutputFile> WriteSupOfPlan(const TJobPlan &plan, const IColourChoice &colours, TSupLook look,
                                            const std::string &supPath, IJobSink &sink,
                                            std::vector<TJobMessage> &warnings) {
  const TTrackPlan &track = plan.tracks.front();
  const std::vector<TPlannedEntry> &entries = track.entries;
  const TBoxMode box = entries.empty() ? TBoxMode::None : PlannedSettings(entries.front()).box;
  const std::vector<TPgsPaletteEntry> palette =
      SupPalette(look, colours.TextColor(), colours.AntialiasColor(), colours.OutlineColor(),
                 ColourStandardForHeight(plan.frameHeight), box, plan.looks.box,
                 static_cast<std::uint8_t>((plan.looks.boxOpacity * 255 + 50) / 100));
  const int total = static_cast<int>(entries.size());
  sink.Progress(0, total);
  struct TCodedPart {
    TDisplayRect place;
    QImage picture;
    std::string rle;
  };
  struct TCodedEntry {
    std::vector<TCodedPart> parts;
    // A picture with a shadow or a box has a palette of its own (its picture carries its colours).
    std::vector<TPgsPaletteEntry> palette;
  };
  const TSmoothInks inks = SmoothInksOf(colours, plan.looks);
  const TColourStandard standard = ColourStandardForHeight(plan.frameHeight);
  auto file = std::make_unique<TOutputFile>(supPath, TFileWriteMode::Atomic);
  std::string stream;
  stream.reserve(kWriteChunk + (kWriteChunk >> 2));
  TPgsTimeline timeline(plan.frameWidth, plan.frameHeight);
  // A few entries to a hand-over between threads.
  constexpr std::size_t kEntriesPerHandOver = 4;
  RunInOrderGrouped<TCodedEntry>(
      entries.size(), kEntriesPerHandOver,
      [&entries, look, &inks, standard](std::size_t index) {
        TCodedEntry coded;
        const std::vector<TSupPart> parts = SupPartsOf(entries[index]);
        if (look == TSupLook::Smooth && HasShadowOrBox(entries[index])) {
          std::vector<QImage> drawn;
          for (const TSupPart &part : parts) {
            drawn.push_back(DrawSmoothLookedPart(part, inks));
          }
          TQuantisedParts quantised = QuantiseParts(drawn, kPgsPaletteColours);
          coded.palette = PgsPaletteOfColours(quantised.palette, standard);
          for (std::size_t i = 0; i < parts.size(); ++i) {
            TCodedPart codedPart;
            codedPart.place = parts[i].place;
            codedPart.picture = std::move(quantised.pictures[i]);
            AppendPgsRleOfIdPicture(codedPart.rle, codedPart.picture);
            coded.parts.push_back(std::move(codedPart));
          }
          return coded;
        }
        for (const TSupPart &part : parts) {
          TCodedPart codedPart;
          codedPart.place = part.place;
          codedPart.picture = DrawSupPart(part, look);
          if (look == TSupLook::Smooth) {
            AppendPgsRleOfIdPicture(codedPart.rle, codedPart.picture);
          } else {
            AppendPgsRleOfKeyPicture(codedPart.rle, codedPart.picture);
          }
          coded.parts.push_back(std::move(codedPart));
        }
        return coded;
      },
      [&](std::size_t index, TCodedEntry &&coded) {
        ThrowIfStopRequested();
        const TPlannedEntry &entry = entries[index];
        // The plan has checked that both fit the 32-bit stamp.
        const auto start = static_cast<std::uint32_t>(FrameToTicks(entry.startFrame, plan.frameRate));
        // An entry followed at once by the next ends where that one starts; any other ends on the
        // hundredth at or before its end.
        const bool nextFollows = index + 1 < entries.size() && entries[index + 1].startFrame == entry.endFrame;
        const std::uint32_t end = nextFollows ? static_cast<std::uint32_t>(FrameToTicks(entry.endFrame, plan.frameRate))
                                              : std::max(SupEndTicks(entry.endFrame, plan.frameRate), start + 1);
        std::vector<TPgsObject> objects;
        for (TCodedPart &part : coded.parts) {
          TPgsObject object;
          object.x = part.place.left;
          object.y = part.place.top;
          object.width = part.picture.width();
          object.height = part.picture.height();
          object.rle = std::move(part.rle);
          object.forced = plan.forced;
          objects.push_back(std::move(object));
        }
        const int number = entry.shown.empty() ? entry.number : entry.shown.front();
        timeline.Show(stream, start, end, std::move(objects), coded.palette.empty() ? palette : coded.palette,
                      track.fileName, number,
                      EntryTimesText(entry.startFrame, entry.endFrame, plan.frameRate));
        if (stream.size() >= kWriteChunk) {
          file->Write(stream);
          stream.clear();
        }
        sink.Progress(static_cast<int>(index) + 1, total);
        TSubtitlePicture shown;
        // Taken, not shared, so that its colours change without a copy of its pixels; a picture
        // quantised with a palette of its own has its colours already.
        shown.picture = std::move(coded.parts.front().picture);
        if (coded.palette.empty() && look == TSupLook::Smooth) {
          shown.picture.setColorTable(inks.shades); // the window shows the stream's colours
        }
        shown.displayRect = coded.parts.front().place;
        shown.layout.displayRect = shown.displayRect;
        shown.layout.pictureWidth = shown.picture.width();
        shown.layout.pictureHeight = shown.picture.height();
        sink.PictureDrawn(shown);
      });
  timeline.Finish(stream);
  if (const std::string late = PgsLateShowsWarning(track.fileName, timeline.LateShows()); !late.empty()) {
    TJobMessage warning;
    warning.text = late;
    warning.detail.place = TErrorPlace::File(track.fileName);
    warning.detail.shortText = late.substr(track.fileName.size() + 2);
    warnings.push_back(std::move(warning));
  }
  file->Write(stream);
  file->Close();
  return file;
}
