// The BDN script checker: the XML read with Qt's stream reader, the pictures by their PNG headers.
#include "core/verify/BdnVerifier.h"

#include <QImage>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Findings past this many are summed up, not listed.
constexpr std::size_t kMostFindings = 200;

// A video format as the script spells it, with the frame its pictures must lie inside. The names
// are compared exactly, case included.
struct TVideoFormat {
  const char *name;
  int width;
  int height;
};
constexpr TVideoFormat kVideoFormats[] = {{"2160p", 3840, 2160}, {"1080p", 1920, 1080}, {"1080i", 1920, 1080},
                                          {"720p", 1280, 720},   {"576i", 720, 576},    {"480i", 720, 480}};

// A frame rate as the script spells it. The timecode arithmetic uses base, while thousandths
// serves only the comparison with the project's rate: 23.976 counts 24 labels a second but
// compares as 23976.
struct TRate {
  const char *name;
  int base; // whole frames a second the timecode counts
  bool dropFrameAllowed;
  int thousandths;
};
constexpr TRate kRates[] = {{"23.976", 24, false, 23976}, {"24", 24, false, 24000}, {"25", 25, false, 25000},
                            {"29.97", 30, true, 29970},   {"50", 50, false, 50000}, {"59.94", 60, true, 59940}};

// In 64 bits: a script may state any number, and X + Width must not wrap.
struct TRect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool Overlaps(const TRect &o) const {
    // The edges are half-open, so pictures that merely touch do not overlap: one at x 0 with width
    // 100 and one at x 100 fail the test 100 < 100.
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
};

// A timecode's label count, or nothing when "HH:MM:SS:FF" does not exist at the rate.
std::optional<std::int64_t> TimecodeLabel(const QString &text, int base, bool dropFrame) {
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() != 4) {
    return std::nullopt;
  }
  int fields[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    fields[i] = parts[i].toInt(&ok);
    // Each field must be two characters long, so "1:00:00:00" is refused although its numbers
    // parse. The sign is tested too, because "-5" is also two characters and a valid integer.
    if (!ok || parts[i].size() != 2 || fields[i] < 0) {
      return std::nullopt;
    }
  }
  const auto [hours, minutes, seconds, frames] = fields;
  // Hours have no limit here beyond their two characters. Frames run from 0 to base - 1, so at 25
  // the label after 00:00:00:24 is 00:00:01:00.
  if (minutes >= 60 || seconds >= 60 || frames >= base) {
    return std::nullopt;
  }
  const int dropped = base / 15; // 2 labels at 30 fps, 4 at 60
  // Drop-frame counting skips the first labels of every minute except each tenth one. At base 30,
  // 00:01:00:01 does not exist, while 00:01:00:02 and 00:10:00:00 do.
  if (dropFrame && seconds == 0 && frames < dropped && minutes % 10 != 0) {
    return std::nullopt;
  }
  // The result numbers labels as if none were skipped, which keeps their order: at base 30,
  // 00:01:00:02 gives 60 * 30 + 2 = 1802. Widening hours first makes the whole product 64-bit.
  return ((static_cast<std::int64_t>(hours) * 60 + minutes) * 60 + seconds) * base + frames;
}

// What a PNG file's header says of the picture.
struct TPngHeader {
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bitDepth = 0;
  int colourType = 0; // 3: indexed
};

// The most bytes a subtitle picture's PNG holds: a 3840 x 2160 picture of 4 bytes a pixel stored
// uncompressed, and room for its chunks.
constexpr std::size_t kMostPngBytes = std::size_t{3840} * 2160 * 4 + (std::size_t{4} << 20);

// The header of a PNG file whose whole data decode, or why it has none: a file cut short (a copy
// to a full disk) or with damaged data is no picture, whatever its header says.
std::optional<TPngHeader> PngHeader(const std::string &path, std::string &problem) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOFOLLOW makes it
  // fail when the last path component is a symbolic link. The file type is then checked on the
  // open descriptor, so it describes the very file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    problem = "it cannot be opened";
    return std::nullopt;
  }
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  std::string bytes;
  // The size is checked before the buffer is allocated, so an oversized file costs no memory. The
  // limit comes to 33,177,600 + 4,194,304 = 37,371,904 bytes.
  if (regular && static_cast<std::uint64_t>(info.st_size) <= kMostPngBytes) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      // A read may return fewer bytes than asked for, so the loop goes on from done. If the file
      // ends early, the buffer is cut to what arrived and the checks below judge that.
      const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got <= 0) {
        break;
      }
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
  }
  ::close(fd);
  // This comes before the size check because st_size means something only after a successful fstat
  // on a regular file.
  if (!regular) {
    problem = "it is not a regular file";
    return std::nullopt;
  }
  if (static_cast<std::uint64_t>(info.st_size) > kMostPngBytes) {
    problem = "it is " + std::to_string(info.st_size) + " bytes long, more than a subtitle picture's PNG can be";
    return std::nullopt;
  }
  unsigned char header[26]; // signature, IHDR length and name, width, height, bit depth, colour type
  // A file shorter than 26 bytes leaves got at -1. The test below then stops at its first
  // condition, before it would compare header bytes that were never filled.
  const ssize_t got = bytes.size() >= sizeof header ? static_cast<ssize_t>(sizeof header) : -1;
  if (got > 0) {
    std::memcpy(header, bytes.data(), sizeof header);
  }
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, kSignature, 8) != 0 ||
      std::memcmp(header + 12, "IHDR", 4) != 0) {
    problem = "it is not a PNG picture";
    return std::nullopt;
  }
  // PNG stores its numbers with the high byte first: 00 00 07 80 gives 1920. The 64-bit result
  // keeps values above the signed 32-bit range positive.
  const auto be32 = [&](int at) {
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(header[at]) << 24 | header[at + 1] << 16 |
                                     header[at + 2] << 8 | header[at + 3]);
  };
  const TPngHeader read{be32(16), be32(20), header[24], header[25]};
  // A small file can state a huge picture, so the dimensions are limited before the decoder has to
  // allocate for them. The bounds are 15360 by 8640, four times the largest frame each way.
  if (read.width > 3840 * 4 || read.height > 2160 * 4) {
    problem = "its header says " + std::to_string(read.width) + "x" + std::to_string(read.height) +
              ", larger than any subtitle picture";
    return std::nullopt;
  }
  QImage decoded;
  // Decoding the whole picture is what finds truncated or damaged data, which the 26 header bytes
  // cannot show. The decoded image itself is dropped; callers get the header's numbers. The file
  // size limit above keeps the cast to int in range.
  if (!decoded.loadFromData(reinterpret_cast<const uchar *>(bytes.data()), static_cast<int>(bytes.size()), "PNG") ||
      decoded.width() != read.width || decoded.height() != read.height) {
    problem = "its PNG data do not decode into the picture its header describes (the file is cut short or damaged)";
    return std::nullopt;
  }
  return read;
}

// A picture name authoring suites take: letters, digits, '-', '_' and '.', in at most one folder,
// ending in ".png".
bool PlainPngName(const std::string &name) {
  // Looking for a second slash after the first is what limits the name to one folder: "pics/a.png"
  // goes on, "a/b/c.png" is refused.
  const std::size_t slash = name.find('/');
  if (slash != std::string::npos && name.find('/', slash + 1) != std::string::npos) {
    return false;
  }
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '/';
  });
  // The length test stands before the comparison so that size() - 4 cannot wrap on a short name.
  // The ending is case-sensitive: "a.PNG" is refused.
  return plain && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 && name.front() != '/' &&
         name.back() != '/';
}

// Checks one script in a single forward pass and adds what it finds to the report. Run hands each
// element to its handler; the handlers share the frame, the timecode base, the current event's
// pictures and the previous event's end. Format has to come before the events, since without it
// their timecodes and frame bounds go unchecked. An event is closed only when the next one starts
// or the script ends, and the description is compared last, once the events have been counted.
class TBdnChecker {
public:
  // The XML is wrapped without copying, and options and report are kept by reference, so all three
  // must outlive the checker. The profile is copied from the report here, so it has to be set
  // beforehand.
  TBdnChecker(const std::string &xml, const std::string &folder, const TVerifyOptions &options,
              const TBdnPictureFolder &pictureFolder, TVerifyReport &report)
      : m_xml(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size()))), m_folder(folder),
        m_options(options), m_pictureFolder(pictureFolder), m_profile(report.profile), m_report(report) {}

  void Run() {
    QXmlStreamReader reader(m_xml);
    bool sawRoot = false;
    while (!reader.atEnd()) {
      if (reader.readNext() != QXmlStreamReader::StartElement) {
        continue;
      }
      const QString name = reader.name().toString();
      const QXmlStreamAttributes attributes = reader.attributes();
      if (!sawRoot) {
        sawRoot = true;
        if (name != QLatin1String("BDN")) {
          // Another kind of document gets this one finding and nothing else, since the remaining
          // checks would only repeat that it is no BDN script.
          Error("xml", "", "the root element is <" + name.toStdString() + ">, not <BDN>");
          return;
        }
        continue;
      }
      if (name == QLatin1String("Format")) {
        Format(attributes);
      } else if (name == QLatin1String("Events") && attributes.hasAttribute(QLatin1String("NumberofEvents"))) {
        // The description usually precedes the events, so its attributes are only kept here;
        // Stated compares them when the real count and times are known.
        m_stated = attributes;
      } else if (name == QLatin1String("Event")) {
        // The previous event must be closed before Event raises the counter and clears the
        // pictures, or its finding would name the wrong event.
        FinishEvent();
        Event(attributes);
      } else if (name == QLatin1String("Graphic")) {
        // Reading the element's text moves the reader past its end tag. A child element inside it
        // raises a reader error, which ends the loop and is reported below.
        Graphic(attributes, reader.readElementText().trimmed());
      }
    }
    // No later event closes the last one, so it is closed here.
    FinishEvent();
    if (reader.hasError()) {
      Error("xml", "line " + std::to_string(reader.lineNumber()),
            "the XML is not well formed: " + reader.errorString().toStdString());
      // The count and times gathered up to a syntax error cover only part of the script, so they
      // are not compared with the description.
      return;
    }
    if (!m_haveFormat) {
      Error("format", "", "the script has no <Format> element with the video format and frame rate");
    }
    Stated();
    m_report.items = static_cast<std::size_t>(m_events);
  }

private:
  void Error(const std::string &rule, const std::string &where, const std::string &text) {
    // A finding is tied to the current event when its place text is exactly the one Where() gives.
    // Findings about the whole script pass other text and get event number 0 with no time.
    const bool atEvent = m_events > 0 && where == Where();
    if (m_report.errors.size() < kMostFindings) {
      m_report.errors.push_back(
          {rule, where, text, atEvent ? static_cast<std::size_t>(m_events) : 0, atEvent ? m_inText : std::string()});
    } else {
      // A full list gives up its last slot to a running total, and the + 1 counts the finding that
      // slot held. The 201st finding turns the 200th into "2 findings more", leaving 199 listed.
      ++m_untold;
      m_report.errors.back() = {"", "", std::to_string(m_untold + 1) + " findings more", 0, {}};
    }
  }
  void Error(TProfileRule rule, const std::string &where, const std::string &text) {
    Error(RuleName(rule), where, text);
  }
  bool Holds(TProfileRule rule) const { return ProfileHolds(m_profile, rule); }
  std::string Where() const { return "event " + std::to_string(m_events) + " at " + m_inText; }

  void Format(const QXmlStreamAttributes &a) {
    m_haveFormat = true;
    const QString video = a.value(QLatin1String("VideoFormat")).toString();
    const QString rate = a.value(QLatin1String("FrameRate")).toString();
    const QString drop = a.value(QLatin1String("DropFrame")).toString();
    for (const TVideoFormat &format : kVideoFormats) {
      if (video == QLatin1String(format.name)) {
        m_frame = {0, 0, format.width, format.height};
      }
    }
    // A width of 0 means no format name matched. It stays 0 then, and Graphic leaves out its frame
    // bounds check.
    if (m_frame.width == 0) {
      Error("format", "",
            "the video format \"" + video.toStdString() + "\" is none of 2160p, 1080p, 1080i, 720p, 576i, 480i");
    } else if (!FrameSizeAllowed(m_profile, m_frame.width, m_frame.height)) {
      Error(TProfileRule::FrameSize, "",
            "the video format " + video.toStdString() + " is none of the frames of " + ProfileName(m_profile) + ": " +
                FrameSizesText(m_profile));
    }
    const TRate *found = nullptr;
    for (const TRate &known : kRates) {
      if (rate == QLatin1String(known.name)) {
        found = &known;
      }
    }
    if (found == nullptr) {
      Error("format", "", "the frame rate \"" + rate.toStdString() + "\" is none of 23.976, 24, 25, 29.97, 50, 59.94");
      // Returning here leaves m_base at 0, which makes Label skip every timecode, so an unknown
      // rate gives one finding instead of one for each event.
      return;
    }
    m_base = found->base;
    // The project's rate is optional; without it, or under a profile that lacks this rule, any
    // rate in the table is accepted.
    if (Holds(TProfileRule::TimesOnFrames) && m_options.fpsThousandths &&
        *m_options.fpsThousandths != found->thousandths) {
      Error(TProfileRule::TimesOnFrames, "",
            "the script is timed at " + rate.toStdString() + " frames a second, not at the project's " +
                std::to_string(*m_options.fpsThousandths) + " thousandths");
    }
    if (drop.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
      m_dropFrame = true;
      if (!found->dropFrameAllowed) {
        Error("format", "", "drop-frame timecodes are for 29.97 and 59.94 frames a second, not " + rate.toStdString());
      }
    } else if (drop.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0) {
      Error("format", "", "the drop-frame flag is \"" + drop.toStdString() + "\", neither True nor False");
    }
  }

  std::optional<std::int64_t> Label(const QString &text, const std::string &what, const std::string &where) {
    // Without a known rate no label can be judged. Nothing is reported here because Format or the
    // end of Run already tells of the cause.
    if (m_base == 0) {
      return std::nullopt;
    }
    const std::optional<std::int64_t> label = TimecodeLabel(text, m_base, m_dropFrame);
    if (!label) {
      Error("timecodes", where,
            what + " \"" + text.toStdString() + "\" is no timecode at " + std::to_string(m_base) + " frames a second" +
                (m_dropFrame ? " with dropped frames" : ""));
    }
    return label;
  }

  void Event(const QXmlStreamAttributes &a) {
    // The counter and m_inText are set before any check, because Where() builds the place of each
    // finding from both.
    ++m_events;
    m_graphics.clear();
    m_inText = a.value(QLatin1String("InTC")).toString().toStdString();
    const std::optional<std::int64_t> in = Label(a.value(QLatin1String("InTC")).toString(), "its InTC", Where());
    const std::optional<std::int64_t> out = Label(a.value(QLatin1String("OutTC")).toString(), "its OutTC", Where());
    const QString forced = a.value(QLatin1String("Forced")).toString();
    if (!forced.isEmpty() && forced.compare(QLatin1String("True"), Qt::CaseInsensitive) != 0 &&
        forced.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0) {
      Error("events", Where(), "its forced flag is \"" + forced.toStdString() + "\", neither True nor False");
    }
    // An event must last at least one label: equal InTC and OutTC are reported as well. A timecode
    // that did not parse takes no part in this or the comparisons below.
    if (in && out && *out <= *in) {
      Error("events", Where(),
            "it ends at " + a.value(QLatin1String("OutTC")).toString().toStdString() + ", not after it starts");
    }
    // Events may meet exactly, so only a start below the previous end is an overlap. With a
    // previous end of 100 and a minimum gap of 3, a start at 100 passes, 102 is reported as a gap
    // of 2, and 103 passes.
    if (in && m_lastOut && *in < *m_lastOut) {
      Error("events", Where(), "it starts before the event before it ends (" + m_lastOutText + ")");
    } else if (in && m_lastOut && *in > *m_lastOut && *in - *m_lastOut < m_options.minGapFrames &&
               Holds(TProfileRule::EventGaps)) {
      Error(TProfileRule::EventGaps, Where(),
            "it starts " + std::to_string(*in - *m_lastOut) + " frames after the event before it ends (" +
                m_lastOutText + "); events that do not meet need at least " + std::to_string(m_options.minGapFrames) +
                " frames between them");
    }
    if (in && !m_firstIn) {
      m_firstIn = in;
    }
    // An unreadable OutTC leaves the earlier end in place, so the next event is compared with the
    // last end that could be read.
    if (out) {
      m_lastOut = out;
      m_lastOutText = a.value(QLatin1String("OutTC")).toString().toStdString();
    }
  }

  void FinishEvent() {
    // The counter test keeps the call made before the first event, or in a script without events,
    // from reporting anything.
    if (m_events > 0 && m_graphics.empty()) {
      Error("pictures", Where(), "it shows no picture");
    }
  }

  void Graphic(const QXmlStreamAttributes &a, const QString &file) {
    if (m_events == 0) {
      Error("pictures", "", "a <Graphic> stands outside any <Event>");
      return;
    }
    // Text that is no number is reported and counts as 0, so the remaining checks can go on. A
    // negative number is reported but keeps its value.
    const auto number = [&](const char *field) {
      bool ok = false;
      const std::int64_t value = a.value(QLatin1String(field)).toLongLong(&ok);
      if (!ok || value < 0) {
        Error("pictures", Where(),
              std::string("its picture's ") + field + " \"" + a.value(QLatin1String(field)).toString().toStdString() +
                  "\" is not a whole number");
      }
      return ok ? value : std::int64_t{0};
    };
    const std::string name = file.toStdString();
    // Width and Height may be left out, the picture's own size then taken; authoring suites want them.
    const bool sizeStated = a.hasAttribute(QLatin1String("Width")) && a.hasAttribute(QLatin1String("Height"));
    if (!sizeStated && Holds(TProfileRule::StatedPictureSize)) {
      Error(TProfileRule::StatedPictureSize, Where(), "its picture " + name + " states no Width and Height");
    }
    // Braced initialisation evaluates from left to right, so findings about the fields come out in
    // this order. A size not stated starts as 0 by 0 until the PNG header supplies it.
    TRect place{number("X"), number("Y"), sizeStated ? number("Width") : 0, sizeStated ? number("Height") : 0};
    const fs::path relative(name);
    bool outside = name.empty() || relative.is_absolute();
    for (const fs::path &part : relative) {
      // Any ".." part is refused, even in "pics/../a.png", which would lead back into the folder.
      // A refused name is never opened.
      outside = outside || part == "..";
    }
    if (outside) {
      Error("pictures", Where(), "its picture \"" + name + "\" is not a file name inside the script's folder");
    } else if (Holds(TProfileRule::PngNames) && !PlainPngName(name)) {
      Error(TProfileRule::PngNames, Where(),
            "its picture's name \"" + name +
                "\" is not of letters, digits, '-', '_' and '.' in at most one folder, ending in \".png\"");
    }
    std::optional<TPngHeader> header;
    if (!outside) {
      std::string problem;
      header = PngHeader(PicturePath(relative), problem);
      if (!header) {
        Error("pictures", Where(), "its picture " + name + ": " + problem);
      } else if (!sizeStated) {
        place.width = header->width;
        place.height = header->height;
      } else if (header->width != place.width || header->height != place.height) {
        Error("pictures", Where(),
              "its picture " + name + " is " + std::to_string(header->width) + "x" + std::to_string(header->height) +
                  ", not the " + std::to_string(place.width) + "x" + std::to_string(place.height) +
                  " the script states");
      }
      // This rule needs a header that was read, and asks for both colour type 3 and 8 bits: a
      // 4-bit indexed PNG is reported too.
      if (header && Holds(TProfileRule::IndexedPngs) && (header->colourType != 3 || header->bitDepth != 8)) {
        Error(TProfileRule::IndexedPngs, Where(),
              "its picture " + name + " is not an 8-bit indexed PNG (bit depth " + std::to_string(header->bitDepth) +
                  ", colour type " + std::to_string(header->colourType) + ")");
      }
    }
    if (place.width < 1 || place.height < 1) {
      // When no size is stated and the PNG could not be read, the size is merely unknown. The
      // reason was reported above, so nothing is added.
      if (sizeStated || header) {
        Error("pictures", Where(), "its picture " + name + " has no size");
      }
    } else if (m_frame.width > 0 &&
               (place.x + place.width > m_frame.width || place.y + place.height > m_frame.height)) {
      Error("pictures", Where(),
            "its picture " + name + " (" + std::to_string(place.width) + "x" + std::to_string(place.height) + " at " +
                std::to_string(place.x) + "," + std::to_string(place.y) + ") is not inside the " +
                std::to_string(m_frame.width) + "x" + std::to_string(m_frame.height) + " frame");
    }
    for (const TRect &other : m_graphics) {
      if (place.Overlaps(other)) {
        Error("pictures", Where(), "its picture " + name + " overlaps another picture of the event");
      }
    }
    // The picture is kept even when it had findings, so that FinishEvent does not also say the
    // event shows none.
    m_graphics.push_back(place);
    // Testing for exactly 3 reports the excess once per event; a fourth picture adds no second
    // finding.
    if (m_graphics.size() == 3) {
      Error("pictures", Where(), "it shows more than 2 pictures");
    }
  }

  // Where a picture the script names is read from: beside the script, or in the stand-in folder.
  std::string PicturePath(const fs::path &relative) const {
    if (!m_pictureFolder.standIn.empty() && relative.begin() != relative.end() &&
        *relative.begin() == m_pictureFolder.name) {
      fs::path path(m_pictureFolder.standIn);
      for (auto part = std::next(relative.begin()); part != relative.end(); ++part) {
        path /= *part;
      }
      return path.string();
    }
    // Joining with an absolute path would discard m_folder, so this relies on Graphic having
    // refused such names.
    return (fs::path(m_folder) / relative).string();
  }

  void Stated() {
    if (m_stated.isEmpty()) {
      Error("description", "", "the description states no events (<Events NumberofEvents=...>)");
      return;
    }
    bool ok = false;
    const int count = m_stated.value(QLatin1String("NumberofEvents")).toInt(&ok);
    if (!ok || count != m_events) {
      Error("description", "",
            "the description states " + m_stated.value(QLatin1String("NumberofEvents")).toString().toStdString() +
                " events; the script holds " + std::to_string(m_events));
    }
    // An absent field is accepted silently. A stated one is compared only if it parses and the
    // events gave a readable time, and its findings carry no event.
    const auto stated = [&](const char *field, const std::optional<std::int64_t> &actual) {
      const QString text = m_stated.value(QLatin1String(field)).toString();
      if (text.isEmpty()) {
        return;
      }
      const std::optional<std::int64_t> label = Label(text, std::string("the description's ") + field, "");
      if (label && actual && *label != *actual) {
        Error("description", "",
              std::string("the description's ") + field + " " + text.toStdString() + " is not the time of the events");
      }
    };
    stated("FirstEventInTC", m_firstIn);
    stated("LastEventOutTC", m_lastOut);
  }

  QByteArray m_xml;
  std::string m_folder;
  const TVerifyOptions &m_options;
  TBdnPictureFolder m_pictureFolder;
  TVerifyProfile m_profile;
  TVerifyReport &m_report;
  std::size_t m_untold = 0;
  bool m_haveFormat = false;
  // Starts at 0 by 0, which stands for a frame not known yet.
  TRect m_frame;
  int m_base = 0;
  bool m_dropFrame = false;
  QXmlStreamAttributes m_stated;
  int m_events = 0;
  std::string m_inText;
  std::vector<TRect> m_graphics;
  // The first InTC and last OutTC that could be read, for the comparison with the description.
  std::optional<std::int64_t> m_firstIn;
  std::optional<std::int64_t> m_lastOut;
  std::string m_lastOutText;
};

} // namespace

bool LooksLikeBdnScript(const std::string &text) {
  // Only the first 4096 bytes are parsed, without copying them. Cutting the text there does no
  // harm, as the answer is given at the first start element; if none lies within that part, the
  // answer is no.
  QXmlStreamReader reader(
      QByteArray::fromRawData(text.data(), static_cast<qsizetype>(std::min<std::size_t>(text.size(), 4096))));
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement) {
      return reader.name() == QLatin1String("BDN");
    }
  }
  return false;
}

TVerifyReport VerifyBdnScript(const std::string &xmlText, const std::string &folder, const TVerifyOptions &options,
                              const TBdnPictureFolder &pictureFolder) {
  TVerifyReport report;
  report.kind = "BDN script";
  report.itemsName = "events";
  // This must come before the checker is built, because its constructor copies the profile out of
  // the report.
  report.profile = options.profile.value_or(DefaultProfileOf(TVerifiedKind::Bdn));
  TBdnChecker checker(xmlText, folder, options, pictureFolder, report);
  checker.Run();
  return report;
}
