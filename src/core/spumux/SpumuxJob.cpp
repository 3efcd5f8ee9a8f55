// The DVD-authoring job: pictures into a private folder, then the spumux script.
#include "core/spumux/SpumuxJob.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>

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
#include "core/common/MessageSink.h"
#include "core/job/JobHost.h"
#include "core/render/BmpWriter.h"
#include "core/render/SubtitleLayout.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/Subtitle.h"

namespace fs = std::filesystem;

namespace {

std::string EntryPrefix(int n, const std::string &loadedFile) {
  return "Entry " + std::to_string(n) + " of " + loadedFile + ": ";
}

// A failed conversion is rethrown under its own type with the entry number and file name in front,
// so callers can still tell the two error types apart. FrameToHundredths itself knows only the
// frame, not the entry.
long long EntryHundredths(const std::string &frames, int fpsThousandths, int n, const std::string &loadedFile,
                          THundredthsRounding rounding) {
  try {
    return FrameToHundredths(frames, fpsThousandths, rounding);
  } catch (const TConvertError &error) {
    throw TConvertError(EntryPrefix(n, loadedFile) + error.what());
  } catch (const TFormatError &error) {
    throw TFormatError(EntryPrefix(n, loadedFile) + error.what());
  }
}

// Each input character is looked at once, so the ampersands of the inserted entities are not
// escaped again: a<b&c becomes a&lt;b&amp;c. Both quote marks are covered, which lets the result
// stand inside a quoted attribute.
std::string Escaped(const std::string &text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&apos;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// qRgb sets alpha to 255, which sets these colours apart from the transparent background entry in
// SpumuxPicture.
QRgb Opaque(TColor colour) {
  const RGBBytes rgb = ColorToRGBBytes(colour);
  return qRgb(rgb.R, rgb.G, rgb.B);
}

// The picture folder while it is filled: made under a private name beside its final one, renamed
// into place (never over an existing folder) when complete, removed with its pictures when the
// job gives up.
class TScratchPictureFolder {
public:
  // A sibling of the final folder lies on the same file system, as the rename in Commit needs.
  // When mkdtemp fails the constructor throws, so the destructor does not run and there is nothing
  // to remove.
  explicit TScratchPictureFolder(const std::string &finalPath) : m_finalPath(finalPath) {
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real folder name only after the call.
    std::string pattern = finalPath + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw TFileError("Cannot create folder \"" + finalPath + "\". " + std::strerror(errno));
    }
    m_path = pattern;
    // mkdtemp makes the folder for its owner alone; the result is as open as any other folder.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(m_path.c_str(), 0777 & ~mask);
  }
  // Cleans up under whichever name the folder has now: the private one before Commit, the final
  // one after it. Only files listed in m_written are unlinked, and rmdir removes only an empty
  // folder, so a file put there by someone else survives along with the folder.
  ~TScratchPictureFolder() {
    const std::string &folder = m_committed ? m_finalPath : m_path;
    if (m_committed && !m_undoCommit) {
      return;
    }
    for (const std::string &name : m_written) {
      ::unlink((folder + "/" + name).c_str());
    }
    ::rmdir(folder.c_str());
  }
  TScratchPictureFolder(const TScratchPictureFolder &) = delete;
  TScratchPictureFolder &operator=(const TScratchPictureFolder &) = delete;

  void Write(const std::string &name, const std::string &bytes) {
    // Recorded before the write, so that a file left half written by a failure is removed too.
    m_written.push_back(name);
    WriteFileDirectly(m_path + "/" + name, bytes);
  }
  void Commit() {
    // RENAME_NOREPLACE makes the check and the rename one step. A folder that appeared after
    // RunSpumuxJob looked for it makes this fail, where a plain rename would replace an empty one.
    if (::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, m_finalPath.c_str(), RENAME_NOREPLACE) != 0) {
      throw TFileError("Cannot create folder \"" + m_finalPath + "\". " + std::strerror(errno));
    }
    m_committed = true;
  }
  // After Commit: the folder and its pictures go again when this object does (the script that
  // names them could not be written).
  void UndoCommitOnExit(bool undo) { m_undoCommit = undo; }

private:
  std::string m_finalPath;
  std::string m_path;
  std::vector<std::string> m_written;
  bool m_committed = false;
  // Matters only once m_committed is set. It starts as true so that an exception between Commit
  // and the finished script takes the pictures away again.
  bool m_undoCommit = true;
};

// Pads to at least four digits, so names sort in entry order up to 9999: 7 gives 0007.png, while
// 12345 stays 12345.png.
std::string PictureName(int n) {
  std::string number = std::to_string(n);
  if (number.size() < 4) {
    number.insert(0, 4 - number.size(), '0');
  }
  return number + ".png";
}

} // namespace

// Minutes and seconds wrap at 60 but hours do not. For example, 123456 hundredths is 20 whole
// minutes, 34 seconds and 56 hundredths, written 00:20:34.56.
std::string SpumuxTime(long long hundredths) {
  const long long hours = hundredths / 360000;
  const long long minutes = hundredths / 6000 % 60;
  const long long seconds = hundredths / 100 % 60;
  const long long rest = hundredths % 100;
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%02lld", hours, minutes, seconds, rest);
  return text;
}

long long FrameToHundredths(const std::string &frames, int fpsThousandths, THundredthsRounding rounding) {
  // Held in 64 bits because of the multiplication below: frame 30000 times 100000 is already
  // 3000000000, too large for a 32-bit int.
  const long long frame = StrToInt(frames);
  if (fpsThousandths <= 0) {
    throw TFormatError("the frame rate " + std::to_string(fpsThousandths) + " / 1000 is not above 0");
  }
  if (frame < 0) {
    throw TFormatError("frame " + frames + " lies before the start of the film");
  }
  // frame / (fps / 1000) seconds in hundredths, rounded half up or down.
  if (rounding == THundredthsRounding::Down) {
    return frame * 100000 / fpsThousandths;
  }
  // Adding half the divisor before dividing rounds to nearest, and doubling both sides keeps that
  // half whole for an odd rate. Frame 100 at 29970 is 333.67 hundredths: this gives 334, the Down
  // branch 333.
  return (2 * frame * 100000 + fpsThousandths) / (2LL * fpsThousandths);
}

// Only the image path is escaped, since the times and offsets consist of digits and plain
// punctuation.
std::string SpumuxXml(const std::vector<TSpumuxEntry> &entries, bool isPal) {
  std::string xml = std::string("<subpictures format=\"") + (isPal ? "PAL" : "NTSC") + "\">\n  <stream>\n";
  for (const TSpumuxEntry &entry : entries) {
    xml += "    <spu start=\"" + entry.start + "\" end=\"" + entry.end + "\" image=\"" + Escaped(entry.image) +
           "\" xoffset=\"" + std::to_string(entry.xoffset) + "\" yoffset=\"" + std::to_string(entry.yoffset) + "\"" +
           (entry.forced ? " force=\"yes\"" : "") + "/>\n";
  }
  xml += "  </stream>\n</subpictures>\n";
  return xml;
}

// Recolours by swapping the colour table alone; the pixel indices stay as drawn. Four entries are
// enough because the renderer writes only indices 0 to 3. The caller's picture keeps its key
// colours.
QImage SpumuxPicture(const QImage &keyPicture, TColor text, TColor antialias, TColor outline) {
  QImage picture = keyPicture.copy();
  QList<QRgb> table(4);
  table[kIndexAntialias] = Opaque(antialias);
  table[kIndexOutline] = Opaque(outline);
  table[kIndexText] = Opaque(text);
  table[kIndexBackground] = qRgba(0, 0, 0, 0);
  picture.setColorTable(table);
  return picture;
}

std::string SpumuxPictureFolder(const std::string &xmlBase) {
  return xmlBase + "-pngs";
}

std::string SpumuxDoneMessage(const std::string &xmlPath, const std::string &pictureFolder) {
  return "All Done!\rThe generated spumux script :\r" + xmlPath + "\r" + pictureFolder;
}

// Refusals come before anything is created. After that an error leaves as an exception, and the
// folder object's destructor removes what was written; JobFinished is reached only on success.
TJobOutcome RunSpumuxJob(IJobHost &host, const std::string &xmlBase) {
  IMessageSink &messages = host.Messages();
  const std::shared_ptr<const TSubtitle> document = host.LoadedSubtitle();
  if (!host.SubtitleReady() || !document) {
    messages.ShowMessage(kPleaseLoadMessage);
    return TJobOutcome::Refused;
  }
  const std::string xmlPath = xmlBase + ".xml";
  const std::string folderPath = SpumuxPictureFolder(xmlBase);
  std::error_code error;
  // symlink_status does not follow links, so even a dangling link of that name counts as existing.
  if (fs::exists(fs::symlink_status(folderPath, error))) {
    messages.ShowMessage(folderPath + " exists already; remove it or choose another --out BASE");
    return TJobOutcome::Refused;
  }
  const std::string loadedFile = host.LoadedFileName();
  const int count = document->Count();
  host.SetProgressRange(0, count);
  host.SetProgressPosition(0);
  const IColourChoice &colours = host.ColourChoice();
  // Read once before the loop, so that all pictures of the job share one set of colours although
  // events are processed between entries.
  const TColor text = colours.TextColor();
  const TColor antialias = colours.AntialiasColor();
  const TColor outline = colours.OutlineColor();
  const bool isPal = host.IsPal();
  const int frameHeight = FrameHeight(isPal);

  TScratchPictureFolder folder(folderPath);
  std::vector<TSpumuxEntry> entries;
  std::vector<long long> ends;
  long long previousStart = 0;
  for (int n = 1; n <= count; ++n) {
    host.ProcessPendingEvents();
    host.SetProgressPosition(n);
    const SubtitleLine entry = document->GetLine(n);
    const int fpsThousandths = StrToInt(host.FpsText());
    const long long start =
        EntryHundredths(entry.StartFrame, fpsThousandths, n, loadedFile, THundredthsRounding::Nearest);
    const long long end = EntryHundredths(entry.EndFrame, fpsThousandths, n, loadedFile, THundredthsRounding::Down);
    // Compared after rounding, so an entry whose two frames fall into the same hundredth is
    // refused as well.
    if (end <= start) {
      throw TFormatError(EntryPrefix(n, loadedFile) + "it ends at frame " + entry.EndFrame +
                         ", not after its start at frame " + entry.StartFrame);
    }
    if (n > 1 && start < previousStart) {
      throw TFormatError(EntryPrefix(n, loadedFile) + "it starts before entry " + std::to_string(n - 1) +
                         "; spumux needs its sub-pictures in time order");
    }
    previousStart = start;
    // An overlap is resolved by cutting the previous entry short: if it runs from 100 to 500 and
    // this one starts at 400, it now ends at 400. Starts are in order here, so only the last end
    // can reach past this start.
    if (!ends.empty() && ends.back() > start) {
      ends.back() = start;
    }

    const TSubtitlePicture rendered = DrawSubtitlePicture(entry.Text1, entry.Text2, host.RenderSettings());
    host.ShowRenderedPicture(rendered);
    // The script's offsets come from this adjusted place, while the host was given the renderer's
    // own rectangle.
    const TDisplayRect place = KeepInsideFrame(rendered.displayRect, kFrameWidth, frameHeight);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const std::string name = PictureName(n);
    if (!SpumuxPicture(rendered.picture, text, antialias, outline).save(&buffer, "PNG")) {
      throw TFileError("Cannot write file \"" + folderPath + "/" + name + "\". The picture could not be coded.");
    }
    folder.Write(name, std::string(png.constData(), static_cast<std::size_t>(png.size())));
    TSpumuxEntry spu;
    // Names the final folder although the file still lies in the private one; the path becomes
    // valid with Commit. Being absolute, it does not depend on the directory spumux is run from.
    spu.image = fs::absolute(folderPath + "/" + name).lexically_normal().string();
    spu.xoffset = place.left;
    spu.yoffset = place.top;
    spu.forced = host.ForcedDisplay();
    spu.start = SpumuxTime(start);
    entries.push_back(spu);
    ends.push_back(end);
  }
  // End times are turned into text only now, because a following entry may have shortened them.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].end = SpumuxTime(ends[i]);
  }
  // The pictures go into place before the script that names them. If writing the script throws,
  // the folder is removed again, so the undo is switched off only after that write.
  folder.Commit();
  WriteFileAtomically(xmlPath, SpumuxXml(entries, isPal));
  folder.UndoCommitOnExit(false);

  messages.ShowMessage(SpumuxDoneMessage(xmlPath, folderPath));
  host.JobFinished();
  return TJobOutcome::Done;
}
