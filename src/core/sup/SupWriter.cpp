// The Blu-ray writer: display sets of every picture of a timeline, drawn and coded on every core.
#include "core/sup/SupWriter.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/colour/ColourModel.h"
#include "core/common/StopRequest.h"
#include "core/render/BmpWriter.h"
#include "core/sup/PgsSegments.h"
#include "core/sup/PgsTimeline.h"

namespace {

// The stream goes to its file in pieces of about this size, through one reused buffer.
constexpr std::size_t kWriteChunk = 1 << 20;

} // namespace

std::span<const TSupFrame> SupFrames() {
  static constexpr TSupFrame kFrames[] = {{3840, 2160}, {1920, 1080}, {1280, 720}, {720, 576}, {720, 480}};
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

TBoxMode BoxOfInks(const TPictureInks &inks) {
  if (inks.IndexOf(TInk::Box) < 0) {
    return TBoxMode::None;
  }
  return inks.of[kIndexAntialias] == TInk::Clear ? TBoxMode::Line : TBoxMode::Block;
}

std::unique_ptr<TOutputFile> WriteSupOfTimeline(TTimeline &timeline, const IColourChoice &colours,
                                                const TLookColours &looks, TSupLook look, const TSupFrame &frame,
                                                const TColourStandard &standard, const std::string &supPath,
                                                IJobSink &sink, std::vector<TJobMessage> &warnings) {
  const TSmoothInks inks = SmoothInksOf(colours, looks);
  const std::uint8_t boxAlpha = static_cast<std::uint8_t>((std::clamp(looks.boxOpacity, 0, 100) * 255 + 50) / 100);
  // The fixed palettes of pictures drawn in shades or in the four keys (one per box mode).
  std::optional<std::vector<TPgsPaletteEntry>> shadePalette;
  std::optional<std::vector<TPgsPaletteEntry>> keyPalettes[3];
  const auto fixedPalette = [&](TPictureKind kind, const TPictureInks &keyInks) -> const std::vector<TPgsPaletteEntry> & {
    if (kind == TPictureKind::Shades) {
      if (!shadePalette) {
        shadePalette = SupPalette(TSupLook::Smooth, colours.TextColor(), colours.AntialiasColor(),
                                  colours.OutlineColor(), standard);
      }
      return *shadePalette;
    }
    const TBoxMode box = BoxOfInks(keyInks);
    std::optional<std::vector<TPgsPaletteEntry>> &palette = keyPalettes[static_cast<int>(box)];
    if (!palette) {
      palette = SupPalette(TSupLook::FourColours, colours.TextColor(), colours.AntialiasColor(), colours.OutlineColor(),
                           standard, box, looks.box, boxAlpha);
    }
    return *palette;
  };
  const int total = static_cast<int>(timeline.SizeHint());
  sink.Progress(0, total);
  struct TCodedPart {
    TDisplayRect place;
    QImage picture;
    std::string rle;
  };
  struct TCodedItem {
    std::vector<TCodedPart> parts;
    TPictureKind kind = TPictureKind::Keys;
    TPictureInks inks;
    // A full-colour picture has a palette of its own, quantised from its colours.
    std::vector<TPgsPaletteEntry> palette;
  };
  auto file = std::make_unique<TOutputFile>(supPath, TFileWriteMode::Atomic);
  std::string stream;
  stream.reserve(kWriteChunk + (kWriteChunk >> 2));
  TPgsTimeline sets(frame.width, frame.height);
  const TFrameRate &rate = timeline.Rate();
  // Each item waits for the next one, whose start decides where it ends.
  std::optional<std::pair<TTimelineItem, TCodedItem>> waiting;
  const auto show = [&](TTimelineItem &item, TCodedItem &&coded, const std::int64_t *nextStart) {
    ThrowIfStopRequested();
    // The job has checked that both fit the 32-bit stamp.
    const auto start = static_cast<std::uint32_t>(FrameToTicks(item.startFrame, rate));
    // An item followed at once by the next ends where that one starts; any other ends on the
    // hundredth at or before its end.
    const bool nextFollows = nextStart != nullptr && *nextStart == item.endFrame;
    const std::uint32_t end = nextFollows ? static_cast<std::uint32_t>(FrameToTicks(item.endFrame, rate))
                                          : std::max(SupEndTicks(item.endFrame, rate), start + 1);
    std::vector<TPgsObject> objects;
    for (TCodedPart &part : coded.parts) {
      TPgsObject object;
      object.x = part.place.left;
      object.y = part.place.top;
      object.width = part.picture.width();
      object.height = part.picture.height();
      object.rle = std::move(part.rle);
      object.forced = timeline.Forced();
      objects.push_back(std::move(object));
    }
    const int number = item.shown.empty() ? item.number : item.shown.front();
    sets.Show(stream, start, end, std::move(objects),
              coded.kind == TPictureKind::Colour ? coded.palette : fixedPalette(coded.kind, coded.inks),
              timeline.FileName(), number, EntryTimesText(item.startFrame, item.endFrame, rate));
    if (stream.size() >= kWriteChunk) {
      file->Write(stream);
      stream.clear();
    }
    sink.Progress(static_cast<int>(item.progress), total);
    // Taken, not shared, so that its colours change without a copy of its pixels; a picture
    // quantised with a palette of its own has its colours already.
    QImage shown = std::move(coded.parts.front().picture);
    if (coded.kind == TPictureKind::Shades) {
      shown.setColorTable(inks.shades); // the window shows the stream's colours
    }
    sink.PictureDrawn(ShownPicture(std::move(shown), coded.parts.front().place));
  };
  WalkTimeline<TCodedItem>(
      timeline, look == TSupLook::Smooth ? TDrawLook::Smooth : TDrawLook::FourColours,
      [standard](const TTimelineItem &, std::vector<TTimelinePart> &&parts) {
        TCodedItem coded;
        coded.kind = parts.front().kind;
        coded.inks = parts.front().inks;
        const bool fullColour = std::any_of(parts.begin(), parts.end(),
                                            [](const TTimelinePart &part) { return part.kind == TPictureKind::Colour; });
        if (fullColour) {
          coded.kind = TPictureKind::Colour;
          std::vector<QImage> drawn;
          for (TTimelinePart &part : parts) {
            drawn.push_back(std::move(part.picture));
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
        for (TTimelinePart &part : parts) {
          TCodedPart codedPart;
          codedPart.place = part.place;
          codedPart.picture = std::move(part.picture);
          if (part.kind == TPictureKind::Shades) {
            AppendPgsRleOfIdPicture(codedPart.rle, codedPart.picture);
          } else {
            AppendPgsRleOfKeyPicture(codedPart.rle, codedPart.picture);
          }
          coded.parts.push_back(std::move(codedPart));
        }
        return coded;
      },
      [&](const TTimelineItem &item, TCodedItem &&coded) {
        if (waiting) {
          show(waiting->first, std::move(waiting->second), &item.startFrame);
        }
        waiting.emplace(item, std::move(coded));
      });
  if (waiting) {
    show(waiting->first, std::move(waiting->second), nullptr);
  }
  sets.Finish(stream);
  const std::string &fileName = timeline.FileName();
  if (const std::string late = PgsLateShowsWarning(fileName, sets.LateShows()); !late.empty()) {
    TJobMessage warning;
    warning.text = late;
    warning.detail.place = TErrorPlace::File(fileName);
    warning.detail.shortText = late.substr(fileName.size() + 2);
    warnings.push_back(std::move(warning));
  }
  file->Write(stream);
  file->Close();
  return file;
}
