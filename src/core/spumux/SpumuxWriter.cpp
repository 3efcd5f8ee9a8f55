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
#include "core/common/OrderedWork.h"
#include "core/common/ScratchNames.h"
#include "core/common/StopRequest.h"
#include "core/common/XmlText.h"
#include "core/render/BmpWriter.h"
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

std::unique_ptr<TPendingSpumux> WriteSpumuxOfPlan(const TJobPlan &plan, const IColourChoice &colours,
                                                  const std::string &xmlBase, IJobSink &sink) {
  const TColor text = colours.TextColor();
  const TColor antialias = colours.AntialiasColor();
  const TColor outline = colours.OutlineColor();
  const std::vector<TPlannedEntry> &entries = plan.tracks.front().entries;
  const int total = static_cast<int>(entries.size());
  sink.Progress(0, total);
  auto pending = std::make_unique<TPendingSpumux>(xmlBase);
  std::vector<TSpumuxEntry> spus;
  spus.reserve(entries.size());
  // Each sub-picture's start in hundredths and the 90 kHz tick it must be gone by.
  std::vector<std::int64_t> starts;
  std::vector<std::int64_t> endTicks;
  starts.reserve(entries.size());
  endTicks.reserve(entries.size());
  struct TCodedPicture {
    TSubtitlePicture rendered;
    QByteArray png;
  };
  RunInOrder<TCodedPicture>(
      entries.size(),
      [&](std::size_t index) {
        TCodedPicture coded;
        coded.rendered = DrawPlannedEntry(entries[index]);
        QBuffer buffer(&coded.png);
        buffer.open(QIODevice::WriteOnly);
        if (!SpumuxPicture(coded.rendered.picture, text, antialias, outline, coded.rendered.inks, plan.looks.box,
                           BoxContrast(plan.looks.boxOpacity), true)
                 .save(&buffer, "PNG")) {
          throw TFileError("Cannot write file \"" + pending->FolderPath() + "/" +
                           PictureName(static_cast<int>(index) + 1) + "\". The picture could not be coded.");
        }
        return coded;
      },
      [&](std::size_t index, TCodedPicture &&coded) {
        ThrowIfStopRequested();
        const TPlannedEntry &entry = entries[index];
        const std::int64_t start = FrameToHundredths(entry.startFrame, plan.frameRate, THundredthsRounding::Nearest);
        if (!endTicks.empty()) {
          endTicks.back() = std::min(endTicks.back(), start * 900);
        }
        const std::string name = PictureName(static_cast<int>(index) + 1);
        pending->WritePicture(name, std::string(coded.png.constData(), static_cast<std::size_t>(coded.png.size())));
        TSpumuxEntry spu;
        spu.image = pending->FinalPicturePath(name);
        spu.xoffset = entry.place.left;
        spu.yoffset = entry.place.top;
        spu.forced = plan.forced;
        spu.start = SpumuxTime(start);
        spus.push_back(std::move(spu));
        starts.push_back(start);
        endTicks.push_back(FrameToTicks(entry.endFrame, plan.frameRate));
        sink.Progress(static_cast<int>(index) + 1, total);
        sink.PictureDrawn(coded.rendered);
      });
  for (std::size_t i = 0; i < spus.size(); ++i) {
    spus[i].end = SpumuxTime(SpumuxEndHundredths(starts[i], endTicks[i]));
  }
  pending->SetScript(SpumuxXml(spus, plan.frameHeight == kPalFrameHeight));
  return pending;
}
