// The BDN writer: pictures into a private folder, then the script that times and places them.
#include "core/bdn/BdnWriter.h"

#include <QBuffer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "core/colour/ColourModel.h"
#include "core/common/Errors.h"
#include "core/common/StopRequest.h"
#include "core/common/XmlText.h"
#include "core/render/SmoothPicture.h"
#include "core/subtitle/TextEncoding.h"
#include "core/sup/SupWriter.h"

namespace fs = std::filesystem;

namespace {

std::string PictureName(std::size_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "%04zu.png", n);
  return name;
}

// One picture of an event, coded, with its place.
struct TBdnGraphic {
  TDisplayRect place;
  QByteArray png;
  QImage shown;
};

} // namespace

std::optional<std::string> BdnFrameRateText(const TFrameRate &rate) {
  switch (rate.Thousandths()) {
  case 23976:
    return "23.976";
  case 24000:
    return "24";
  case 25000:
    return "25";
  case 29970:
    return "29.97";
  case 50000:
    return "50";
  case 59940:
    return "59.94";
  default:
    return std::nullopt;
  }
}

int BdnTimecodeBase(const TFrameRate &rate) {
  return static_cast<int>((rate.Numerator() + rate.Denominator() - 1) / rate.Denominator());
}

std::string BdnVideoFormat(int lines, const TFrameRate &rate) {
  if (lines == 1080) {
    return rate.Thousandths() == 25000 || rate.Thousandths() == 29970 ? "1080i" : "1080p";
  }
  if (lines == 2160) {
    return "2160p";
  }
  if (lines == 720) {
    return "720p";
  }
  return lines == 576 ? "576i" : "480i";
}

std::string BdnTimecode(std::int64_t frame, const TFrameRate &rate, bool dropFrame) {
  const std::int64_t base = BdnTimecodeBase(rate);
  std::int64_t label = std::max<std::int64_t>(frame, 0);
  if (dropFrame && base == 30) {
    // 17982 frames in ten minutes: 9 minutes of 1798 labels after the first minute's 1800.
    const std::int64_t tens = label / 17982;
    const std::int64_t rest = label % 17982;
    label += 18 * tens + (rest < 2 ? 0 : 2 * ((rest - 2) / 1798));
  }
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld", static_cast<long long>(label / (base * 3600)),
                static_cast<long long>(label / (base * 60) % 60), static_cast<long long>(label / base % 60),
                static_cast<long long>(label % base));
  return text;
}

std::string BdnFolderNameRefusal(const std::string &folderPath) {
  const std::string name = fs::path(folderPath).filename().string();
  const bool control =
      std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  if (control || !IsValidUtf8(name)) {
    return "the BDN script cannot name the pictures of " + EscapeControlCharacters(folderPath) +
           ": the folder's name " + (control ? "holds a control character" : "is not UTF-8") +
           "; choose another --out BASE";
  }
  return {};
}

std::string BdnDoneMessage(const std::string &xmlPath, const std::string &pictureFolder) {
  return "All Done!\rThe generated BDN script :\r" + xmlPath + "\r" + pictureFolder;
}

namespace {

// A picture's colours as the HDR standard codes them (the colour table of an indexed picture, or
// each pixel, its alpha kept).
QImage InStandard(QImage picture, const TColourStandard &standard) {
  const auto coded = [&standard](QRgb pixel) {
    const TColor colour = ColourInStandard(ColorFromRGB(qRed(pixel), qGreen(pixel), qBlue(pixel)), standard);
    const RGBBytes rgb = ColorToRGBBytes(colour);
    return qRgba(rgb.R, rgb.G, rgb.B, qAlpha(pixel));
  };
  if (picture.format() == QImage::Format_Indexed8) {
    QList<QRgb> table = picture.colorTable();
    for (QRgb &entry : table) {
      entry = coded(entry);
    }
    picture.setColorTable(table);
    return picture;
  }
  picture = picture.convertToFormat(QImage::Format_ARGB32);
  std::unordered_map<QRgb, QRgb> known;
  for (int y = 0; y < picture.height(); ++y) {
    QRgb *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      const auto [at, added] = known.emplace(row[x], 0);
      if (added) {
        at->second = coded(row[x]);
      }
      row[x] = at->second;
    }
  }
  return picture;
}

} // namespace

std::unique_ptr<TPendingSpumux> WriteBdnOfTimeline(TTimeline &timeline, const IColourChoice &colours,
                                                   const TLookColours &looks, const TBdnOptions &options,
                                                   const std::string &xmlBase, IJobSink &sink) {
  const std::string frameRate = BdnFrameRateText(options.frameRate).value();
  const TColor text = colours.TextColor();
  const TColor antialias = colours.AntialiasColor();
  const TColor outline = colours.OutlineColor();
  const TSmoothInks inks = SmoothInksOf(colours, looks);
  const int total = static_cast<int>(timeline.SizeHint());
  sink.Progress(0, total);
  auto pending = std::make_unique<TPendingSpumux>(xmlBase);
  const std::string folderName = fs::path(pending->FolderPath()).filename().string();
  std::string events;
  std::size_t pictures = 0;
  std::size_t eventCount = 0;
  std::int64_t firstIn = -1;
  std::int64_t lastOut = 0;
  // The script counts in frames of the video: a script's milliseconds become the nearest frame.
  const bool milliseconds = timeline.Rate().IsMilliseconds();
  const auto frameOf = [&](std::int64_t time) { return milliseconds ? FrameOfMs(time, options.frameRate) : time; };
  const auto timecode = [&](std::int64_t frame) { return BdnTimecode(frame, options.frameRate, options.dropFrame); };
  WalkTimeline<std::vector<TBdnGraphic>>(
      timeline, options.look == TSupLook::Smooth ? TDrawLook::Smooth : TDrawLook::FourColours,
      [&](const TTimelineItem &item, std::vector<TTimelinePart> &&parts) {
        std::vector<TBdnGraphic> graphics;
        for (TTimelinePart &part : parts) {
          TBdnGraphic graphic;
          graphic.place = part.place;
          QImage picture;
          switch (part.kind) {
          case TPictureKind::Colour:
            picture = options.truecolour ? std::move(part.picture)
                                         : std::move(QuantiseParts({part.picture}, 256).pictures.front());
            break;
          case TPictureKind::Shades:
            picture = std::move(part.picture);
            picture.setColorTable(inks.shades);
            break;
          case TPictureKind::Keys:
            picture = SpumuxPicture(part.picture, text, antialias, outline, part.inks, looks.box,
                                    BoxContrast(looks.boxOpacity));
            break;
          }
          if (options.truecolour) {
            picture = picture.convertToFormat(QImage::Format_ARGB32);
          }
          if (options.standard.IsHdr()) {
            picture = InStandard(std::move(picture), options.standard);
          }
          QBuffer buffer(&graphic.png);
          buffer.open(QIODevice::WriteOnly);
          if (!picture.save(&buffer, "PNG")) {
            throw TFileError("Cannot write file \"" + pending->FolderPath() + "/" + PictureName(item.index + 1) +
                             "\". The picture could not be coded.");
          }
          graphic.shown = std::move(picture);
          graphics.push_back(std::move(graphic));
        }
        return graphics;
      },
      [&](const TTimelineItem &item, std::vector<TBdnGraphic> &&graphics) {
        ThrowIfStopRequested();
        const std::int64_t in = frameOf(item.startFrame);
        const std::int64_t out = frameOf(item.endFrame);
        if (out <= in) {
          return; // shorter than a frame of the video: nothing a BDN event can show
        }
        ++eventCount;
        if (firstIn < 0) {
          firstIn = in;
        }
        lastOut = std::max(lastOut, out);
        events += "    <Event InTC=\"" + timecode(in) + "\" OutTC=\"" + timecode(out) + "\" Forced=\"" +
                  (timeline.Forced() ? "True" : "False") + "\">\n";
        for (const TBdnGraphic &graphic : graphics) {
          const std::string name = PictureName(++pictures);
          pending->WritePicture(name,
                                std::string(graphic.png.constData(), static_cast<std::size_t>(graphic.png.size())));
          events += "      <Graphic Width=\"" + std::to_string(graphic.place.right - graphic.place.left + 1) +
                    "\" Height=\"" + std::to_string(graphic.place.bottom - graphic.place.top + 1) + "\" X=\"" +
                    std::to_string(graphic.place.left) + "\" Y=\"" + std::to_string(graphic.place.top) + "\">" +
                    XmlEscaped(folderName + "/" + name) + "</Graphic>\n";
        }
        events += "    </Event>\n";
        sink.Progress(static_cast<int>(item.progress), total);
        sink.PictureDrawn(ShownPicture(graphics.front().shown, graphics.front().place));
      });
  const std::string title = fs::path(xmlBase).filename().string();
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<BDN Version=\"0.93\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xsi:noNamespaceSchemaLocation=\"BD-03-006-0093b BDN File Format.xsd\">\n"
                    "  <Description>\n"
                    "    <Name Title=\"" +
                    XmlEscaped(title) + "\" Content=\"\"/>\n    <Language Code=\"" + XmlEscaped(options.language) +
                    "\"/>\n    <Format VideoFormat=\"" + BdnVideoFormat(options.frameHeight, options.frameRate) +
                    "\" FrameRate=\"" + frameRate + "\" DropFrame=\"" + (options.dropFrame ? "True" : "False") +
                    "\"/>\n    <Events LastEventOutTC=\"" + timecode(lastOut) + "\" FirstEventInTC=\"" +
                    timecode(std::max<std::int64_t>(firstIn, 0)) + "\" ContentInTC=\"" + timecode(0) +
                    "\" ContentOutTC=\"" + timecode(lastOut) + "\" NumberofEvents=\"" + std::to_string(eventCount) +
                    "\" Type=\"Graphic\"/>\n  </Description>\n  <Events>\n" + events + "  </Events>\n</BDN>\n";
  pending->SetScript(std::move(xml));
  return pending;
}
