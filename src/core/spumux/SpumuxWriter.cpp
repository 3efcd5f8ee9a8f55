// The DVD-authoring writer: pictures into a private folder, then the spumux script.
#include "core/spumux/SpumuxWriter.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "core/colour/ColourModel.h"
#include "core/common/Errors.h"
#include "core/common/FileWriting.h"
#include "core/common/ScratchNames.h"
#include "core/common/StopRequest.h"
#include "core/common/XmlText.h"
#include "core/render/BmpWriter.h"
#include "core/vobsub/DvdColourPictures.h"
#include "core/vobsub/SpuEncoder.h"
#include "core/subtitle/TextEncoding.h"

namespace fs = std::filesystem;

namespace {

QRgb Opaque(TColor colour) {
  const RGBBytes rgb = ColorToRGBBytes(colour);
  return qRgb(rgb.R, rgb.G, rgb.B);
}

std::string PictureName(int n) {
  std::string number = std::to_string(n);
  if (number.size() < 4) {
    number.insert(0, 4 - number.size(), '0');
  }
  return number + ".png";
}

} // namespace

std::string SpumuxTime(long long hundredths) {
  const long long hours = hundredths / 360000;
  const long long minutes = hundredths / 6000 % 60;
  const long long seconds = hundredths / 100 % 60;
  const long long rest = hundredths % 100;
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%02lld", hours, minutes, seconds, rest);
  return text;
}

std::int64_t SpumuxEndHundredths(std::int64_t startHundredths, std::int64_t endTicks) {
  constexpr std::int64_t kTicksPerHundredth = 900;
  constexpr std::int64_t kStepTicks = 1024;
  // Where spumux ends a sub-picture whose script says `end`; an exact half step taken upwards.
  const auto shownUntil = [startHundredths](std::int64_t end) {
    const std::int64_t duration = (end - startHundredths) * kTicksPerHundredth;
    return startHundredths * kTicksPerHundredth + (duration + kStepTicks / 2) / kStepTicks * kStepTicks;
  };
  std::int64_t end = endTicks / kTicksPerHundredth;
  while (end > startHundredths + 1 && shownUntil(end) > endTicks) {
    --end;
  }
  return end;
}

std::string SpumuxXml(const std::vector<TSpumuxEntry> &entries, bool isPal) {
  std::string xml = std::string("<subpictures format=\"") + (isPal ? "PAL" : "NTSC") + "\">\n  <stream>\n";
  for (const TSpumuxEntry &entry : entries) {
    xml += "    <spu start=\"" + entry.start + "\" end=\"" + entry.end + "\" image=\"" + XmlEscaped(entry.image) +
           "\" xoffset=\"" + std::to_string(entry.xoffset) + "\" yoffset=\"" + std::to_string(entry.yoffset) + "\"" +
           (entry.forced ? " force=\"yes\"" : "") + "/>\n";
  }
  xml += "  </stream>\n</subpictures>\n";
  return xml;
}

QImage SpumuxPicture(const QImage &keyPicture, TColor text, TColor antialias, TColor outline,
                     const TPictureInks &inks, TColor boxColour, int boxContrast, bool clearColour) {
  QImage picture = keyPicture.copy();
  const int ring = inks.IndexOf(TInk::Antialias);
  const int ringInto = inks.IndexOf(TInk::Outline);
  const bool foldRing = clearColour && inks.IndexOf(TInk::Box) >= 0 && ring >= 0 && ringInto >= 0;
  if (foldRing) {
    for (int y = 0; y < picture.height(); ++y) {
      uchar *row = picture.scanLine(y);
      std::replace(row, row + picture.width(), static_cast<uchar>(ring), static_cast<uchar>(ringInto));
    }
  }
  QList<QRgb> table(4);
  for (std::size_t index = 0; index < 4; ++index) {
    const TInk ink = foldRing && static_cast<int>(index) == ring ? TInk::Clear : inks.of[index];
    const RGBBytes box = ColorToRGBBytes(boxColour);
    table[static_cast<qsizetype>(index)] = ink == TInk::Antialias ? Opaque(antialias)
                                           : ink == TInk::Outline ? Opaque(outline)
                                           : ink == TInk::Text    ? Opaque(text)
                                           : ink == TInk::Box     ? qRgba(box.R, box.G, box.B, boxContrast * 17)
                                                                  : qRgba(0, 0, 0, 0);
  }
  picture.setColorTable(table);
  return picture;
}

std::string SpumuxFolderNameRefusal(const std::string &folderPath) {
  const std::string path = fs::absolute(folderPath).lexically_normal().string();
  if (std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    return "the spumux script cannot name the pictures of " + EscapeControlCharacters(path) +
           ": the path holds a control character (a line break, a tab...)";
  }
  if (!IsValidUtf8(path)) {
    return "the spumux script cannot name the pictures of " + EscapeControlCharacters(path) +
           ": the path is not UTF-8; choose another --out BASE";
  }
  return {};
}

std::string SpumuxPictureFolder(const std::string &xmlBase) {
  return xmlBase + "-pngs";
}

std::string SpumuxDoneMessage(const std::string &xmlPath, const std::string &pictureFolder) {
  return "All Done!\rThe generated spumux script :\r" + xmlPath + "\r" + pictureFolder;
}

TPendingSpumux::TPendingSpumux(const std::string &xmlBase)
    : m_xmlPath(xmlBase + ".xml"), m_folderPath(SpumuxPictureFolder(xmlBase)) {
  // A private name of its own, made exclusively, that a later run recognises should this one die.
  for (int attempt = 0; attempt < 100 && m_scratchFolder.empty(); ++attempt) {
    const std::string candidate = ScratchPathFor(m_folderPath);
    if (::mkdir(candidate.c_str(), 0777) == 0) {
      m_scratchFolder = candidate;
    } else if (errno != EEXIST) {
      throw TFileError("Cannot create folder \"" + m_folderPath + "\". " + std::strerror(errno));
    }
  }
  if (m_scratchFolder.empty()) {
    throw TFileError("Cannot create folder \"" + m_folderPath + "\". " + std::strerror(EEXIST));
  }
}

TPendingSpumux::~TPendingSpumux() {
  if (m_done) {
    return;
  }
  const std::string &folder = m_folderCommitted ? m_folderPath : m_scratchFolder;
  for (const std::string &name : m_written) {
    ::unlink((folder + "/" + name).c_str());
  }
  ::rmdir(folder.c_str());
}

void TPendingSpumux::WritePicture(const std::string &name, const std::string &bytes) {
  m_written.push_back(name);
  WriteFileDirectly(m_scratchFolder + "/" + name, bytes);
}

std::string TPendingSpumux::FinalPicturePath(const std::string &name) const {
  return fs::absolute(m_folderPath + "/" + name).lexically_normal().string();
}

void TPendingSpumux::Commit() {
  ThrowIfStopRequested();
  if (::renameat2(AT_FDCWD, m_scratchFolder.c_str(), AT_FDCWD, m_folderPath.c_str(), RENAME_NOREPLACE) != 0) {
    throw TFileError("Cannot create folder \"" + m_folderPath + "\". " + std::strerror(errno));
  }
  m_folderCommitted = true;
  WriteFileAtomically(m_xmlPath, m_xml);
  m_done = true;
}

namespace {

// A four-colour picture as PNG bytes; a TFileError naming the picture it would have become.
QByteArray PngOf(const QImage &picture, const TPendingSpumux &pending, std::size_t index) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG")) {
    throw TFileError("Cannot write file \"" + pending.FolderPath() + "/" + PictureName(static_cast<int>(index) + 1) +
                     "\". The picture could not be coded.");
  }
  return png;
}

// A full-colour picture reduced to the file's colours: the clear background and its three inks,
// each ink's alpha its contrast (0..15 as 0..255).
QImage SpumuxPictureOf(const TDvdColourPicture &picture, const TRgbPalette &palette) {
  const TIndexedPicture indexed = picture.Unpacked();
  QImage png(indexed.width, indexed.height, QImage::Format_Indexed8);
  QList<QRgb> colours;
  for (std::size_t c = 0; c < 4; ++c) {
    const std::uint32_t rgb = palette[picture.color[c]];
    colours.push_back(c == 0 ? qRgba(0, 0, 0, 0)
                             : qRgba(static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 255),
                                     static_cast<int>(rgb & 255), picture.contrast[c] * 17));
  }
  png.setColorTable(colours);
  for (int y = 0; y < indexed.height; ++y) {
    std::copy_n(indexed.pixels.begin() + static_cast<std::ptrdiff_t>(y) * indexed.width, indexed.width,
                png.scanLine(y));
  }
  return png;
}

} // namespace

std::unique_ptr<TPendingSpumux> WriteSpumuxOfTimeline(TTimeline &timeline, const IColourChoice &colours,
                                                      const TLookColours &looks, int frameHeight,
                                                      const std::string &xmlBase, IJobSink &sink) {
  const TColor text = colours.TextColor();
  const TColor antialias = colours.AntialiasColor();
  const TColor outline = colours.OutlineColor();
  const bool keys = timeline.KnownItems() != nullptr;
  int total = static_cast<int>((keys ? 1 : 2) * timeline.SizeHint());
  int done = 0;
  sink.Progress(0, total);
  auto pending = std::make_unique<TPendingSpumux>(xmlBase);
  std::vector<TSpumuxEntry> spus;
  // Each sub-picture's start in hundredths and the 90 kHz tick it must be gone by.
  std::vector<std::int64_t> starts;
  std::vector<std::int64_t> endTicks;
  const TFrameRate &rate = timeline.Rate();
  const auto add = [&](const TTimelineItem &item, const TDisplayRect &place, const QByteArray &png) {
    ThrowIfStopRequested();
    const std::int64_t start = FrameToHundredths(item.startFrame, rate, THundredthsRounding::Nearest);
    if (!endTicks.empty()) {
      endTicks.back() = std::min(endTicks.back(), start * 900);
    }
    const std::string name = PictureName(static_cast<int>(spus.size()) + 1);
    pending->WritePicture(name, std::string(png.constData(), static_cast<std::size_t>(png.size())));
    TSpumuxEntry spu;
    spu.image = pending->FinalPicturePath(name);
    spu.xoffset = place.left;
    spu.yoffset = place.top;
    spu.forced = timeline.Forced();
    spu.start = SpumuxTime(start);
    spus.push_back(std::move(spu));
    starts.push_back(start);
    endTicks.push_back(FrameToTicks(item.endFrame, rate));
  };
  if (keys) {
    struct TCodedPicture {
      TSubtitlePicture shown;
      QByteArray png;
    };
    WalkTimeline<TCodedPicture>(
        timeline, TDrawLook::Dvd,
        [&](const TTimelineItem &item, std::vector<TTimelinePart> &&parts) {
          TTimelinePart &part = parts.front();
          CheckSubpictureLines(IndexedPictureOf(part.picture), timeline.FileName() + ": " + TimelineItemName(item, rate));
          TCodedPicture coded;
          coded.png = PngOf(SpumuxPicture(part.picture, text, antialias, outline, part.inks, looks.box,
                                          BoxContrast(looks.boxOpacity), true),
                            *pending, item.index);
          coded.shown = ShownPicture(std::move(part.picture), part.place);
          coded.shown.inks = part.inks;
          return coded;
        },
        [&](const TTimelineItem &item, TCodedPicture &&coded) {
          add(item, coded.shown.displayRect, coded.png);
          sink.Progress(static_cast<int>(item.progress), total);
          sink.PictureDrawn(coded.shown);
        });
  } else {
    std::size_t walked = 0;
    std::vector<TDvdColourPicture> pictures = ReduceDvdColourPictures(timeline, [&](const TDvdColourPicture &picture) {
      done += static_cast<int>(picture.item.progress - walked);
      walked = picture.item.progress;
      sink.Progress(done, total);
      sink.PictureDrawn(ShownPicture(picture.Shown(), picture.place));
    });
    done = static_cast<int>(timeline.SizeHint());
    total = done + static_cast<int>(pictures.size());
    sink.Progress(done, total);
    TRgbPalette palette{};
    std::vector<std::vector<TDvdColourPicture> *> tracks{&pictures};
    ChooseDvdColours(tracks, palette, 0);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      CheckSubpictureLines(pictures[i].Unpacked(),
                           timeline.FileName() + ": " + TimelineItemName(pictures[i].item, rate));
      add(pictures[i].item, pictures[i].place, PngOf(SpumuxPictureOf(pictures[i], palette), *pending, i));
      sink.Progress(done + static_cast<int>(i) + 1, total);
    }
  }
  for (std::size_t i = 0; i < spus.size(); ++i) {
    spus[i].end = SpumuxTime(SpumuxEndHundredths(starts[i], endTicks[i]));
  }
  pending->SetScript(SpumuxXml(spus, frameHeight == kPalFrameHeight));
  return pending;
}
