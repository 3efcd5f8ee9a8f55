// The rules of a Blu-ray subtitle stream and of a VobSub pair, checked on the finished files.
#include "core/verify/StreamVerifier.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "core/common/AsciiText.h"
#include "core/common/Errors.h"
#include "core/common/FileReading.h"
#include "core/common/OrderedWork.h"
#include "core/sup/PgsSegments.h"
#include "core/verify/BdnVerifier.h"
#include "core/vobsub/FileLookup.h"
#include "core/vobsub/SonToVobSub.h"

namespace {

// Both limits are for files that VerifySubtitleFile reads whole into memory: 4 GiB for a stream,
// 64 MiB for an index. The shifts are done in std::size_t, as 4 << 30 would overflow a 32-bit int.
constexpr std::size_t kMostStreamBytes = std::size_t{4} << 30;
constexpr std::size_t kMostIndexBytes = std::size_t{64} << 20;
// Findings past this many are summed up, not listed: a broken file must not flood the terminal.
constexpr std::size_t kMostFindings = 200;

// Two bytes, high one first: 07 80 gives 1920. The casts to unsigned char keep bytes from 0x80 up
// from being sign-extended where char is signed. Nothing is bounds-checked here or in Be24 and
// Be32, so a caller must know that the last byte read lies inside the view.
unsigned Be16(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) << 8 | static_cast<unsigned char>(bytes[at + 1]);
}
unsigned Be24(std::string_view bytes, std::size_t at) {
  return Be16(bytes, at) << 8 | static_cast<unsigned char>(bytes[at + 2]);
}
std::uint32_t Be32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(Be16(bytes, at)) << 16 | Be16(bytes, at + 2);
}

// Where a finding lies: the text that names it, the entry's number and time.
struct TPlace {
  std::string where;
  std::size_t entry = 0;
  std::string time;
};

// Gathers findings into a report held by reference and keeps to the limit of kMostFindings. The
// summary is written by the destructor, so the report must still exist when this object dies and
// is complete only after that.
class TFindings {
public:
  explicit TFindings(TVerifyReport &report) : m_report(report) {}
  // With 203 findings the first 200 are stored and m_more ends at 3; the order of the calls
  // decides which ones are kept.
  void Add(const TPlace &place, const std::string &rule, const std::string &text) {
    if (m_report.errors.size() < kMostFindings) {
      m_report.errors.push_back({rule, place.where, text, place.entry, place.time});
    } else {
      ++m_more;
    }
  }
  ~TFindings() {
    if (m_more > 0) {
      m_report.errors.push_back({"", "", std::to_string(m_more) + " more findings are not listed", 0, {}});
    }
  }

private:
  TVerifyReport &m_report;
  std::size_t m_more = 0;
};

// 90 kHz ticks as h:mm:ss.mmm.
std::string TicksText(std::uint64_t ticks) {
  // 90 ticks are a millisecond, and the rest is cut off, not rounded: 5400089 ticks give 60000 ms
  // and the text 0:01:00.000. The hours are not wrapped.
  const std::uint64_t ms = ticks / 90;
  char text[40];
  std::snprintf(text, sizeof text, "%llu:%02llu:%02llu.%03llu", static_cast<unsigned long long>(ms / 3600000),
                static_cast<unsigned long long>(ms / 60000 % 60), static_cast<unsigned long long>(ms / 1000 % 60),
                static_cast<unsigned long long>(ms % 1000));
  return text;
}

// ---------------------------------------------------------------------------------------------
// Blu-ray presentation graphics

constexpr unsigned kPalette = 0x14;
constexpr unsigned kObject = 0x15;
constexpr unsigned kComposition = 0x16;
constexpr unsigned kWindow = 0x17;
constexpr unsigned kEnd = 0x80;
constexpr int kMostObjectSide = 4096;

struct TRect {
  int x = 0, y = 0, width = 0, height = 0;
  // An empty or negative size is refused too, which CheckSpu relies on when a picture area's
  // corners come in the wrong order. A rectangle that ends exactly at the frame's edge is inside:
  // x 1820 with width 100 in a frame 1920 wide.
  bool Inside(int frameWidth, int frameHeight) const {
    return x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= frameWidth && y + height <= frameHeight;
  }
  bool Overlaps(const TRect &other) const {
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
  }
};

// An object as its fragments build it up: the run-length data of its one fragment where it lies in
// the stream, gathered into a string of its own once a second fragment comes.
struct TObjectData {
  // A width of 0 also marks an object whose first fragment has not come, which is how Object
  // recognises a continuation without a beginning.
  int width = 0;
  int height = 0;
  std::size_t declared = 0; // run-length bytes the first fragment announces
  std::string_view firstFragment;
  std::string gathered;
  // Set by the fragment that carries the last-fragment flag, even when the byte count is then too
  // small; a complete object takes no further fragment.
  bool complete = false;
  bool fragmented = false;
  std::size_t Size() const { return fragmented ? gathered.size() : firstFragment.size(); }
};

// Why run-length data does not decode to width x height pixels; "" when it does.
std::string PgsRleProblem(std::string_view rle, int width, int height) {
  // Walks the codes and counts pixels without storing them. A nonzero byte is one pixel; a zero
  // byte opens a longer code whose next byte holds flags and length. For a width of 4, the bytes
  // 05 00 83 07 00 00 are one pixel in colour 5, a run of 3 in colour 7 and the end of the line.
  std::size_t at = 0;
  for (int line = 0; line < height; ++line) {
    long long x = 0;
    for (;;) {
      if (at >= rle.size()) {
        return "the run-length data ends in line " + std::to_string(line + 1) + " of " + std::to_string(height);
      }
      const unsigned char first = static_cast<unsigned char>(rle[at++]);
      if (first != 0) {
        ++x;
      } else {
        if (at >= rle.size()) {
          return "the run-length data ends inside a code";
        }
        const unsigned char flags = static_cast<unsigned char>(rle[at++]);
        if (flags == 0) {
          break; // end of line
        }
        // The low six bits are the length. Flag 0x40 adds a byte to make it 14 bits, so 41 00
        // means 256 pixels, and flag 0x80 says that a colour byte follows. Without 0x80 the run is
        // in colour 0.
        long long run = flags & 0x3F;
        if ((flags & 0x40) != 0) {
          if (at >= rle.size()) {
            return "the run-length data ends inside a code";
          }
          run = run << 8 | static_cast<unsigned char>(rle[at++]);
        }
        if ((flags & 0x80) != 0) {
          if (at >= rle.size()) {
            return "the run-length data ends inside a code";
          }
          ++at; // the colour
        }
        x += run;
      }
      // Tested after each code, so a line without an end code is refused as soon as it passes the
      // width instead of swallowing the lines after it.
      if (x > width) {
        return "line " + std::to_string(line + 1) + " is longer than the object's " + std::to_string(width) + " pixels";
      }
    }
    if (x != width) {
      return "line " + std::to_string(line + 1) + " holds " + std::to_string(x) + " pixels, not " +
             std::to_string(width);
    }
  }
  if (at != rle.size()) {
    return std::to_string(rle.size() - at) + " bytes of run-length data follow the last line";
  }
  return {};
}

// How a stream gives its decoding times: as the writer's decoder model set them, or in one of the
// two forms muxers write when they keep none (all zero, or each equal to its presentation time).
enum class TDtsForm { Given, AllZero, AllPresentation };

// Runs over the segment headers before the checker does, stepping 13 header bytes plus the size
// held in the last two of them, and stops early once both forms are ruled out. It does not test
// the "PG" mark or a cut-off payload; Run reports these. When the presentation times are all zero
// too, or the stream is empty, AllZero wins.
TDtsForm DtsFormOf(std::string_view bytes) {
  bool allZero = true;
  bool allPresentation = true;
  for (std::size_t at = 0; at + 13 <= bytes.size() && (allZero || allPresentation); at += 13 + Be16(bytes, at + 11)) {
    const std::uint32_t pts = Be32(bytes, at + 2);
    const std::uint32_t dts = Be32(bytes, at + 6);
    allZero = allZero && dts == 0;
    allPresentation = allPresentation && dts == pts;
  }
  return allZero ? TDtsForm::AllZero : allPresentation ? TDtsForm::AllPresentation : TDtsForm::Given;
}

// The Blu-ray frame rates (thousandths) and their frame lengths in 90 kHz ticks (times 1000).
constexpr std::pair<int, std::uint64_t> kSupFrameRates[] = {{23976, 3753750}, {24000, 3750000}, {25000, 3600000},
                                                            {29970, 3003000}, {50000, 1800000}, {59940, 1501500}};

// Whether a time lies on a frame of that length, to the tick that rounding to ticks gives.
bool OnAFrame(std::uint32_t ticks, std::uint64_t frameMilliTicks) {
  // The tick count is scaled by 1000 because a frame can have a fractional length, and adding half
  // a frame before the division picks the nearest frame. At 23.976 frame 1 lies at 3753.75 ticks:
  // 3754 is 250 thousandths off and passes, 3755 is 1250 off and fails.
  const std::uint64_t milliTicks = std::uint64_t{ticks} * 1000;
  const std::uint64_t frame = (milliTicks + frameMilliTicks / 2) / frameMilliTicks;
  const std::uint64_t nearest = frame * frameMilliTicks;
  const std::uint64_t off = nearest > milliTicks ? nearest - milliTicks : milliTicks - nearest;
  return off <= 1000;
}

// Walks the stream once, segment by segment, and holds the decoder's state as it goes: what the
// current epoch has defined and what the open display set shows. A composition opens a set, the
// segments after it fill it, and the end segment sets the two against each other, since the
// composition comes before the objects it names. Run-length data is put aside and decoded in
// batches. The bytes, options and report are held by view or reference and must outlive the
// checker, which serves one stream, as Run does not reset its state.
class TSupChecker {
public:
  TSupChecker(std::string_view bytes, const TVerifyOptions &options, TVerifyReport &report)
      : m_bytes(bytes), m_options(options), m_profile(report.profile), m_report(report), m_findings(report),
        m_dtsForm(DtsFormOf(bytes)) {
    // Starts with the project's rate alone when one is given, else with all six; TimesOnFrames
    // then strikes out those that a time does not fit.
    for (const auto &[thousandths, frame] : kSupFrameRates) {
      if (!options.fpsThousandths || *options.fpsThousandths == thousandths) {
        m_ratesLeft.push_back(thousandths);
      }
    }
  }

  void Run() {
    const bool model = Holds(TProfileRule::DecoderModel);
    if (model && m_dtsForm != TDtsForm::Given) {
      m_report.notes.push_back(
          {RuleName(TProfileRule::DecoderModel),
           "",
           std::string("the decoding times are all ") +
               (m_dtsForm == TDtsForm::AllZero ? "zero" : "equal to the presentation times") +
               ", as muxers write them; each display set's decoding is derived from the presentation times by "
               "the decoder model",
           0,
           {}});
    }
    if (Holds(TProfileRule::PaletteRange) && m_options.dynamicRange != TDynamicRange::Sdr) {
      m_report.notes.push_back({RuleName(TProfileRule::PaletteRange),
                                "",
                                "the palettes are checked for the video range only, not for BT.2020 colours",
                                0,
                                {}});
    }
    std::size_t at = 0;
    while (at < m_bytes.size()) {
      // Set anew for each segment, because the handlers change m_rule and leave it changed.
      m_rule = "segments";
      // The size tests use what is left after at, not at plus a size, so they cannot overflow, and
      // this one comes before the header fields are read. After one of these errors the walk
      // stops, as the next segment's start is no longer known.
      if (m_bytes.size() - at < 13) {
        Error("the stream ends inside a segment header at byte " + std::to_string(at));
        break;
      }
      if (m_bytes[at] != 'P' || m_bytes[at + 1] != 'G') {
        Error("byte " + std::to_string(at) + " does not start a segment (\"PG\")");
        break;
      }
      const std::uint32_t pts = Be32(m_bytes, at + 2);
      const std::uint32_t dts = Be32(m_bytes, at + 6);
      const unsigned type = static_cast<unsigned char>(m_bytes[at + 10]);
      const std::size_t size = Be16(m_bytes, at + 11);
      if (m_bytes.size() - at - 13 < size) {
        Error("the stream ends inside a segment of " + std::to_string(size) + " bytes at byte " + std::to_string(at));
        break;
      }
      Segment(pts, dts, type, std::string_view(m_bytes).substr(at + 13, size));
      at += 13 + size;
    }
    if (m_open) {
      Error("the last display set has no end segment");
    }
    // Decodes what is still queued after the last batch. These findings may therefore be added
    // after those of later sets, but they carry the place noted when the object was queued.
    CheckRunLengths();
    m_report.items = m_sets;
  }

  // The whole objects gathered so far: whether each one's run-length data decodes to its size.
  void CheckRunLengths() {
    // The first function runs on several cores and just reads the queue; findings are added in the
    // second, which gets the results in the order of the queue. The queue may be emptied only
    // after the call.
    RunInOrderGrouped<std::string>(
        m_rleChecks.size(), 16,
        [this](std::size_t i) {
          const TRleCheck &check = m_rleChecks[i];
          return PgsRleProblem(check.fragmented ? std::string_view(check.gathered) : check.inStream, check.width,
                               check.height);
        },
        [this](std::size_t i, std::string &&problem) {
          if (!problem.empty()) {
            m_findings.Add(m_rleChecks[i].place, "objects",
                           "object " + std::to_string(m_rleChecks[i].id) + ": " + problem);
          }
        });
    m_rleChecks.clear();
    m_rleBytes = 0;
  }

private:
  TPlace Where() const {
    if (m_sets == 0) {
      return {};
    }
    return {"display set " + std::to_string(m_sets) + " at " + TicksText(m_pts), m_sets, TicksText(m_pts)};
  }
  void Error(const std::string &text) { m_findings.Add(Where(), m_rule, text); }
  void Error(TProfileRule rule, const std::string &text) { m_findings.Add(Where(), RuleName(rule), text); }
  bool Holds(TProfileRule rule) const { return ProfileHolds(m_profile, rule); }

  void Segment(std::uint32_t pts, std::uint32_t dts, unsigned type, std::string_view payload) {
    if (dts != 0 && dts > pts && Holds(TProfileRule::DecoderModel)) {
      Error(TProfileRule::DecoderModel,
            "a segment's decoding time " + TicksText(dts) + " comes after its presentation time " + TicksText(pts));
    }
    if (type == kComposition) {
      if (m_open) {
        Error("a composition starts a new display set before the one before it ended");
      }
      ++m_sets;
      // m_pts takes the new time before the error, so that Where names the set just begun and not
      // the one before it. Equal times are accepted.
      if (m_sets > 1 && pts < m_pts) {
        m_pts = pts;
        m_rule = "times";
        Error("its presentation time comes before that of the display set before it");
      }
      m_pts = pts;
      m_dts = dts;
      m_open = true;
      // What the set itself defines is cleared for each set; what the epoch defines lives on in
      // m_windows, m_objects and m_palettes until an epoch start.
      m_setWindows.clear();
      m_setObjects.clear();
      TimesOnFrames();
      Composition(payload);
      return;
    }
    if (!m_open) {
      Error("a segment of type 0x" + Hex(type) + " stands outside any display set");
      return;
    }
    switch (type) {
    case kWindow:
      Windows(payload);
      break;
    case kPalette:
      Palette(payload);
      break;
    case kObject:
      Object(payload);
      break;
    case kEnd:
      EndOfSet(payload);
      break;
    default:
      Error("unknown segment type 0x" + Hex(type));
    }
  }

  static std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
  }

  // authoring: every presentation time on a frame of the project's rate (or of one Blu-ray rate).
  void TimesOnFrames() {
    // An empty list means there is nothing left to compare with, so after the finding below later
    // times pass without another.
    if (!Holds(TProfileRule::TimesOnFrames) || m_ratesLeft.empty()) {
      return;
    }
    // Each time narrows the list further. With no rate given, 3600 ticks fit 25 and 50 frames a
    // second but none of the others, and a following 5400 fits 50 alone, being one and a half
    // frames at 25.
    std::erase_if(m_ratesLeft, [this](int thousandths) {
      const auto rate = std::find_if(std::begin(kSupFrameRates), std::end(kSupFrameRates),
                                     [thousandths](const auto &row) { return row.first == thousandths; });
      return rate == std::end(kSupFrameRates) || !OnAFrame(m_pts, rate->second);
    });
    if (m_ratesLeft.empty()) {
      std::string rates;
      for (const auto &[thousandths, frame] : kSupFrameRates) {
        if (!m_options.fpsThousandths || *m_options.fpsThousandths == thousandths) {
          rates += (rates.empty() ? "" : ", ") + std::to_string(thousandths);
        }
      }
      Error(TProfileRule::TimesOnFrames, "its presentation time is not on a frame of " +
                                             std::string(m_options.fpsThousandths ? "the project's rate " : "") +
                                             rates +
                                             (m_options.fpsThousandths ? ""
                                                                       : " (thousandths) that the times "
                                                                         "before it lie on"));
    }
  }

  void Composition(std::string_view p) {
    m_rule = "composition";
    // Cleared before any early return: a broken composition must not leave the objects of the set
    // before it for EndOfSet to check.
    m_composed.clear();
    if (p.size() < 11) {
      Error("the composition segment has " + std::to_string(p.size()) + " bytes, fewer than its 11 fixed ones");
      return;
    }
    const int width = static_cast<int>(Be16(p, 0));
    const int height = static_cast<int>(Be16(p, 2));
    const unsigned state = static_cast<unsigned char>(p[7]);
    m_paletteId = static_cast<unsigned char>(p[9]);
    const unsigned objects = static_cast<unsigned char>(p[10]);
    if (width <= 0 || height <= 0) {
      Error("the composition's video size is " + std::to_string(width) + "x" + std::to_string(height));
    } else if (m_frameWidth == 0) {
      // The first usable size becomes the frame for the whole stream, and the profile's frame list
      // is asked once; later sizes have to equal it.
      m_frameWidth = width;
      m_frameHeight = height;
      if (!FrameSizeAllowed(m_profile, width, height)) {
        Error(TProfileRule::FrameSize, "the video size " + std::to_string(width) + "x" + std::to_string(height) +
                                           " is none of the frames of " + ProfileName(m_profile) + ": " +
                                           FrameSizesText(m_profile));
      }
    } else if (width != m_frameWidth || height != m_frameHeight) {
      Error("the video size changes to " + std::to_string(width) + "x" + std::to_string(height) + " from " +
            std::to_string(m_frameWidth) + "x" + std::to_string(m_frameHeight));
    }
    if (state != 0x00 && state != 0x40 && state != 0x80) {
      Error("unknown composition state 0x" + Hex(state));
    }
    // A stream that opens with a normal set (state 0x00) would build on definitions that no
    // earlier set has given.
    if (m_sets == 1 && state == 0x00) {
      Error("the first display set is neither an epoch start nor an acquisition point");
    }
    m_epochStart = state == 0x80;
    if (state == 0x80) {
      // A new epoch: nothing defined before it stays.
      m_windows.clear();
      m_objects.clear();
      m_palettes.clear();
    }
    if (objects > 2) {
      Error("the composition shows " + std::to_string(objects) + " objects; at most 2 are allowed");
    }
    std::size_t at = 11;
    for (unsigned i = 0; i < objects; ++i) {
      if (p.size() < at + 8) {
        Error("the composition segment ends inside its object " + std::to_string(i + 1));
        return;
      }
      TComposed composed;
      composed.objectId = Be16(p, at);
      composed.windowId = static_cast<unsigned char>(p[at + 2]);
      const unsigned flags = static_cast<unsigned char>(p[at + 3]);
      composed.x = static_cast<int>(Be16(p, at + 4));
      composed.y = static_cast<int>(Be16(p, at + 6));
      at += 8;
      // The cropping rectangle is skipped and not examined. The mark it leaves makes EndOfSet pass
      // over the place and window tests, which go by the object's full size.
      if ((flags & 0x80) != 0) {
        if (p.size() < at + 8) {
          Error("the composition segment ends inside the cropping of its object " + std::to_string(i + 1));
          return;
        }
        composed.cropped = true;
        at += 8;
      }
      m_composed.push_back(composed);
    }
    if (at != p.size()) {
      Error("the composition segment has " + std::to_string(p.size() - at) + " bytes after its objects");
    }
  }

  void Windows(std::string_view p) {
    m_rule = "windows";
    if (p.empty()) {
      Error("the window segment is empty");
      return;
    }
    const unsigned count = static_cast<unsigned char>(p[0]);
    if (count > 2) {
      Error("the window segment defines " + std::to_string(count) + " windows; at most 2 are allowed");
    }
    // One count byte and 9 bytes a window: two windows make 19. The exact match covers the reads
    // in the loop below, whatever the count.
    if (p.size() != 1 + 9 * std::size_t{count}) {
      Error("the window segment has " + std::to_string(p.size()) + " bytes, not the " + std::to_string(1 + 9 * count) +
            " of its " + std::to_string(count) + " windows");
      return;
    }
    std::vector<TRect> defined;
    for (unsigned i = 0; i < count; ++i) {
      const std::size_t at = 1 + 9 * std::size_t{i};
      const unsigned id = static_cast<unsigned char>(p[at]);
      const TRect window{static_cast<int>(Be16(p, at + 1)), static_cast<int>(Be16(p, at + 3)),
                         static_cast<int>(Be16(p, at + 5)), static_cast<int>(Be16(p, at + 7))};
      if (m_frameWidth > 0 && !window.Inside(m_frameWidth, m_frameHeight)) {
        Error("window " + std::to_string(id) + " (" + RectText(window) + ") is not inside the " +
              std::to_string(m_frameWidth) + "x" + std::to_string(m_frameHeight) + " frame");
      }
      for (const TRect &other : defined) {
        if (window.Overlaps(other)) {
          Error("window " + std::to_string(id) + " overlaps another window");
        }
      }
      defined.push_back(window);
      // m_windows answers lookups by id for the epoch, a later definition replacing an earlier
      // one; m_setWindows keeps this set's windows for the decoding time.
      m_windows[id] = window;
      m_setWindows.emplace_back(id, window);
    }
  }

  static std::string RectText(const TRect &r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) + "," +
           std::to_string(r.y);
  }

  void Palette(std::string_view p) {
    m_rule = "palettes";
    // Two fixed bytes, then 5 for each colour: 3 colours make 17. A palette with no colour at all,
    // 2 bytes long, is accepted.
    if (p.size() < 2 || (p.size() - 2) % 5 != 0) {
      Error("the palette segment has " + std::to_string(p.size()) + " bytes, not 2 and 5 a colour");
      return;
    }
    const unsigned id = static_cast<unsigned char>(p[0]);
    std::bitset<256> entries;
    bool outOfRange = false;
    for (std::size_t at = 2; at < p.size(); at += 5) {
      const unsigned entry = static_cast<unsigned char>(p[at]);
      if (entries.test(entry)) {
        Error("palette " + std::to_string(id) + " defines its colour " + std::to_string(entry) + " twice");
      }
      entries.set(entry);
      // Entry bytes: id, Y, Cr, Cb, alpha; a visible colour in the video range 16-235 (Y), 16-240.
      const auto channel = [&](std::size_t offset) { return static_cast<unsigned char>(p[at + offset]); };
      const bool visible = channel(4) != 0;
      const bool inRange = channel(1) >= 16 && channel(1) <= 235 && channel(2) >= 16 && channel(2) <= 240 &&
                           channel(3) >= 16 && channel(3) <= 240;
      // outOfRange keeps it to one finding a segment, so that a palette of 256 unfit colours does
      // not use up the list. Colours with alpha 0 are not judged.
      if (visible && !inRange && !outOfRange && Holds(TProfileRule::PaletteRange)) {
        outOfRange = true;
        Error(TProfileRule::PaletteRange, "palette " + std::to_string(id) + " colour " + std::to_string(entry) +
                                              " (Y " + std::to_string(channel(1)) + ", Cr " +
                                              std::to_string(channel(2)) + ", Cb " + std::to_string(channel(3)) +
                                              ") lies outside the video range (Y 16-235, Cr and Cb 16-240)");
      }
    }
    m_palettes.insert(id);
  }

  void Object(std::string_view p) {
    m_rule = "objects";
    if (p.size() < 4) {
      Error("an object segment has " + std::to_string(p.size()) + " bytes, fewer than its 4 fixed ones");
      return;
    }
    const unsigned id = Be16(p, 0);
    const unsigned sequence = static_cast<unsigned char>(p[3]);
    // The lookup creates an empty object for an unknown id. EndOfSet does not take it for a
    // defined one, since it also asks for complete.
    TObjectData &object = m_objects[id];
    std::size_t dataAt = 4;
    // Flag 0x80 marks the first fragment and 0x40 the last; an object in one piece carries both,
    // 0xC0.
    if ((sequence & 0x80) != 0) {
      if (p.size() < 11) {
        Error("the first segment of object " + std::to_string(id) + " is too short for its size fields");
        return;
      }
      const std::size_t length = Be24(p, 4);
      // Starts the object over, so one that is defined again in the epoch drops its old size and
      // data.
      object = TObjectData{};
      object.width = static_cast<int>(Be16(p, 7));
      object.height = static_cast<int>(Be16(p, 9));
      // The announced length counts the 4 bytes of width and height as well: 1004 means 1000 bytes
      // of run-length data. A value under 4 gives 0 instead of wrapping round.
      object.declared = length >= 4 ? length - 4 : 0;
      dataAt = 11;
      m_setObjects[id] = {object.width, object.height};
      if (object.width < 1 || object.height < 1 || object.width > kMostObjectSide || object.height > kMostObjectSide) {
        Error("object " + std::to_string(id) + " is " + std::to_string(object.width) + "x" +
              std::to_string(object.height) + " pixels; objects are 1 to 4096 pixels on each side");
      }
    } else if (object.width == 0 || object.complete) {
      Error("object " + std::to_string(id) + " continues without a first segment");
      return;
    }
    if ((sequence & 0x80) != 0) {
      object.firstFragment = p.substr(dataAt);
    } else {
      // The copy is made when the second fragment arrives, because fragments are separated by
      // segment headers in the stream and cannot be seen as one view. Objects of one fragment are
      // not copied.
      if (!object.fragmented) {
        object.gathered.assign(object.firstFragment);
        object.fragmented = true;
      }
      object.gathered.append(p.substr(dataAt));
    }
    if (object.Size() > object.declared) {
      Error("object " + std::to_string(id) + " holds more run-length data than the " + std::to_string(object.declared) +
            " bytes it announces");
    }
    if ((sequence & 0x40) != 0) {
      object.complete = true;
      // Too few bytes are reported here and the object is not queued, as decoding it would mostly
      // repeat the same complaint in other words.
      if (object.Size() < object.declared) {
        Error("object " + std::to_string(id) + " ends after " + std::to_string(object.Size()) + " of the " +
              std::to_string(object.declared) + " run-length bytes it announces");
      } else {
        // Decoded on every core, a batch at a time (CheckRunLengths).
        m_rleBytes += object.gathered.size();
        m_rleChecks.push_back({Where(), id, object.firstFragment, std::move(object.gathered), object.fragmented,
                               object.width, object.height});
        if (m_rleBytes > kMostPendingRleBytes) {
          CheckRunLengths();
        }
      }
      // The object stays in m_objects for the rest of the epoch unless it is defined again, but
      // EndOfSet needs just its size and its complete mark, so the memory is given back now.
      object.gathered.clear();
      object.gathered.shrink_to_fit();
    }
  }

  void EndOfSet(std::string_view p) {
    m_rule = "composition";
    if (!p.empty()) {
      Error("the end segment carries " + std::to_string(p.size()) + " bytes");
    }
    // The references can be settled now, as the set's windows, palettes and objects have all been
    // read. What they name may also come from an earlier set of the same epoch.
    m_open = false;
    for (const TComposed &composed : m_composed) {
      const auto window = m_windows.find(composed.windowId);
      // There is no continue here: the object can still be tested against the frame, and the
      // window test below asks for the window again.
      if (window == m_windows.end()) {
        Error("the composition places an object in window " + std::to_string(composed.windowId) +
              ", which no window segment of this epoch defines");
      }
      const auto object = m_objects.find(composed.objectId);
      if (object == m_objects.end() || !object->second.complete) {
        Error("the composition shows object " + std::to_string(composed.objectId) +
              ", which no whole object of this epoch defines");
        continue;
      }
      const TRect placed{composed.x, composed.y, object->second.width, object->second.height};
      if (!composed.cropped && m_frameWidth > 0 && !placed.Inside(m_frameWidth, m_frameHeight)) {
        Error("object " + std::to_string(composed.objectId) + " (" + RectText(placed) + ") is not inside the " +
              std::to_string(m_frameWidth) + "x" + std::to_string(m_frameHeight) + " frame");
      }
      if (!composed.cropped && window != m_windows.end() &&
          (placed.x < window->second.x || placed.y < window->second.y ||
           placed.x + placed.width > window->second.x + window->second.width ||
           placed.y + placed.height > window->second.y + window->second.height)) {
        Error("object " + std::to_string(composed.objectId) + " (" + RectText(placed) + ") reaches outside window " +
              std::to_string(composed.windowId) + " (" + RectText(window->second) + ")");
      }
    }
    // A composition without objects, which clears the screen, needs no palette.
    if (!m_composed.empty() && m_palettes.count(m_paletteId) == 0) {
      Error("the composition uses palette " + std::to_string(m_paletteId) +
            ", which no palette segment of this "
            "epoch defines");
    }
    if (Holds(TProfileRule::DecoderModel)) {
      m_rule = RuleName(TProfileRule::DecoderModel);
      CheckDecodingTime();
    }
  }

  // The decoder model: the plane initialised (the whole frame at an epoch's start, else the
  // windows left empty), each object decoded in this set, each shown object's window drawn after
  // its object; a set decoded only once the one before it is presented.
  void CheckDecodingTime() {
    // An example with made-up times: clearing takes 10, object A decodes in 6 and is drawn in 4,
    // object B decodes in 12 and is drawn in 4. needed goes to 10, then max(10, 6) + 4 = 14, then
    // max(14, 18) + 4 = 22, since a drawing waits both for the drawing before it and for its
    // object's decoding.
    std::uint64_t needed = 0;
    if (m_epochStart) {
      needed = PgsPlaneClearTicks(m_frameWidth, m_frameHeight);
    } else {
      for (const auto &[id, window] : m_setWindows) {
        // A window that some object uses costs nothing here; its time is added below when the
        // object is drawn.
        const bool shown = std::any_of(m_composed.begin(), m_composed.end(),
                                       [id = id](const TComposed &composed) { return composed.windowId == id; });
        needed += shown ? 0 : PgsPlaneClearTicks(window.width, window.height);
      }
    }
    std::uint64_t decoded = 0;
    for (const TComposed &composed : m_composed) {
      // An object kept from an earlier set of the epoch is already decoded and adds no decoding
      // time, just the drawing of its window.
      if (const auto object = m_setObjects.find(composed.objectId); object != m_setObjects.end()) {
        decoded += PgsObjectDecodeTicks(object->second.first, object->second.second);
      }
      needed = std::max(needed, decoded);
      if (const auto window = m_windows.find(composed.windowId); window != m_windows.end()) {
        needed += PgsPlaneClearTicks(window->second.width, window->second.height);
      }
    }
    const auto msText = [](std::uint64_t ticks) { return std::to_string((ticks + 89) / 90) + " ms"; };
    if (m_dts != 0 && m_dtsForm == TDtsForm::Given) {
      // Decoding times given: each set has its decoding time, after the set before is presented.
      if (m_dts <= m_pts && m_pts - m_dts < needed) {
        Error("it is given " + msText(m_pts - m_dts) + " to decode (from its decoding time " + TicksText(m_dts) +
              "), less than the " + msText(needed) + " the decoder model needs");
      }
      if (m_sets > 1 && m_dts < m_previousPts) {
        Error("its decoding starts at " + TicksText(m_dts) + ", before the display set before it is presented at " +
              TicksText(m_previousPts));
      }
    } else if (m_sets > 1 && m_pts >= m_previousPts && m_pts - m_previousPts < needed) {
      // Decoding times derived: the set decoded from the presentation of the set before on.
      Error("it comes " + msText(m_pts - m_previousPts) + " after the display set before it, less than the " +
            msText(needed) + " a player needs to decode it");
    }
    // Kept for the next set, and written last because the tests above still need the old value.
    m_previousPts = m_pts;
  }

  struct TComposed {
    unsigned objectId = 0;
    unsigned windowId = 0;
    int x = 0;
    int y = 0;
    bool cropped = false;
  };

  std::string_view m_bytes;
  const TVerifyOptions &m_options;
  TVerifyProfile m_profile;
  TVerifyReport &m_report;
  TFindings m_findings;
  TDtsForm m_dtsForm;
  const char *m_rule = "segments";
  // Whole objects whose run-length data waits to be decoded, with the bytes they hold.
  struct TRleCheck {
    TPlace place;
    unsigned id = 0;
    std::string_view inStream; // the one fragment's data in the stream
    std::string gathered;      // the data of several fragments
    bool fragmented = false;
    int width = 0;
    int height = 0;
  };
  static constexpr std::size_t kMostPendingRleBytes = std::size_t{64} << 20;
  std::vector<TRleCheck> m_rleChecks;
  std::size_t m_rleBytes = 0;
  std::vector<int> m_ratesLeft; // authoring: the frame rates every presentation time so far lies on
  std::size_t m_sets = 0;
  std::uint32_t m_pts = 0;
  std::uint32_t m_dts = 0;
  std::uint32_t m_previousPts = 0;
  bool m_epochStart = false;
  // What this display set defines: its windows in order, and the size of each object it decodes.
  std::vector<std::pair<unsigned, TRect>> m_setWindows;
  std::map<unsigned, std::pair<int, int>> m_setObjects;
  bool m_open = false;
  int m_frameWidth = 0;
  int m_frameHeight = 0;
  unsigned m_paletteId = 0;
  std::vector<TComposed> m_composed;
  std::map<unsigned, TRect> m_windows;
  std::map<unsigned, TObjectData> m_objects;
  std::set<unsigned> m_palettes;
};

// ---------------------------------------------------------------------------------------------
// VobSub

struct TIdxEntry {
  int stream = 0;
  int line = 0;
  std::int64_t ms = 0;
  std::uint64_t filePos = 0;
  std::string timeText;
};

std::optional<std::uint64_t> ParseHex(const std::string &text) {
  // Sixteen digits are what 64 bits hold, so the shifts below lose nothing. Signs, blanks and a 0x
  // prefix are refused; 0000a800 gives 43008.
  if (text.empty() || text.size() > 16) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) {
      return std::nullopt;
    }
    value = value << 4 | static_cast<unsigned>(digit);
  }
  return value;
}

// The payload bytes of private stream 1 sub-stream `stream` from the pack at `at` on, until
// `needed` bytes (or, with needed 0, the first packet's SPU size) are gathered; "" and a reason
// when the stream does not hold them.
std::string GatherSpu(std::string_view sub, std::uint64_t at, int stream, std::string &problem) {
  // Packs are 2048 bytes apart and the sub-picture may be spread over several, with packs of other
  // streams between. In a pack without stuffing the packet starts at byte 14; with a 5-byte header
  // and length 2028 the payload starts at 28 and ends at 14 + 6 + 2028 = 2048, which leaves 2019
  // bytes after the sub-stream number.
  std::string spu;
  std::size_t needed = 0;
  std::size_t packs = 0;
  while (at + 14 <= sub.size()) {
    if (Be32(sub, at) != 0x000001BA) {
      problem = "no pack header at byte " + std::to_string(at) + " of the picture stream";
      return {};
    }
    const std::size_t stuffing = static_cast<unsigned char>(sub[at + 13]) & 0x07;
    std::size_t packet = at + 14 + stuffing;
    const std::uint64_t packEnd = at + 2048;
    // Moved on before the packet is looked at, so that both continue statements go to the next
    // pack.
    at = packEnd;
    if (packet + 9 > sub.size() || Be32(sub, packet) != 0x000001BD) {
      continue; // another kind of packet: padding, or a stream that is not ours
    }
    const std::size_t length = Be16(sub, packet + 4);
    const std::size_t headerLength = static_cast<unsigned char>(sub[packet + 8]);
    const std::size_t payload = packet + 9 + headerLength;
    const std::size_t end = packet + 6 + length;
    // At least the sub-stream byte has to lie inside the packet; this covers the read of
    // sub[payload] and keeps the append's length from wrapping.
    if (end > sub.size() || payload + 1 > end) {
      problem = "a packet at byte " + std::to_string(packet) + " reaches past its data";
      return {};
    }
    // DVD sub-picture streams 0 to 31 are numbered 0x20 to 0x3F.
    if (static_cast<unsigned char>(sub[payload]) != 0x20 + stream) {
      continue;
    }
    spu.append(sub, payload + 1, end - payload - 1);
    // Counts packs of this stream alone. The first starts the sub-picture, whose first two bytes
    // give its whole size.
    if (++packs == 1) {
      if (spu.size() < 2) {
        problem = "the sub-picture's first packet is too short for its size";
        return {};
      }
      needed = Be16(spu, 0);
    }
    if (spu.size() >= needed) {
      // May hold more than needed when the last packet carries extra bytes; CheckSpu goes by the
      // announced size.
      return spu;
    }
  }
  problem = "the picture stream ends before the sub-picture is whole (" + std::to_string(spu.size()) + " of " +
            std::to_string(needed) + " bytes)";
  return {};
}

// Whether a field's run-length data from `offset` on (in bytes) decodes to `lines` lines of
// `width` pixels before `limit` (in bytes); "" when it does, else why not. A code is 1 to 4
// nibbles (its length told by its first ones) and is read as a whole from the 16 bits at it.
std::string SpuFieldProblem(const std::string &spu, std::size_t offset, std::size_t limit, int width, int lines,
                            const char *field) {
  const auto *data = reinterpret_cast<const unsigned char *>(spu.data());
  const std::size_t size = spu.size();
  const std::size_t lastNibble = limit * 2; // the first nibble past the field's data
  // Gives 0 past the end, so a code at the very end can be looked up without reading outside the
  // string; whether it was really there is settled by lastNibble.
  const auto byteAt = [&](std::size_t at) -> unsigned { return at < size ? data[at] : 0u; };
  std::size_t nibble = offset * 2;
  for (int line = 0; line < lines; ++line) {
    int x = 0;
    while (x < width) {
      const std::size_t at = nibble / 2;
      unsigned bits;
      if (at + 2 < size) {
        bits = static_cast<unsigned>(data[at]) << 16 | static_cast<unsigned>(data[at + 1]) << 8 | data[at + 2];
      } else {
        bits = byteAt(at) << 16 | byteAt(at + 1) << 8 | byteAt(at + 2);
      }
      // Three bytes always hold the 16 bits wanted, whether the code starts at a byte's high
      // nibble (shift 8) or its low one (shift 4).
      const unsigned peek = (bits >> (nibble % 2 == 0 ? 8 : 4)) & 0xFFFF;
      // 4 bits for runs 1-3, 8 for 4-15, 12 for 16-63, 16 for 64-255 and to the line's end. (Told
      // by branches: they are foreseen far better than a length computed from the bits.)
      unsigned nibbles;
      unsigned run;
      // The number of leading zeros tells the length, and the last two bits of a code are its
      // colour, which the shifts drop. With 0x1234 the second case applies: the code is the two
      // nibbles 12, and 0x1234 >> 10 gives a run of 4.
      if (peek >= 0x4000) {
        nibbles = 1;
        run = peek >> 14;
      } else if (peek >= 0x1000) {
        nibbles = 2;
        run = peek >> 10;
      } else if (peek >= 0x0400) {
        nibbles = 3;
        run = peek >> 6;
      } else {
        nibbles = 4;
        run = peek >> 2;
      }
      // The bound is the start of the control sequences, not that of the other field; a code that
      // ends exactly there is accepted.
      if (nibble + nibbles > lastNibble) {
        return std::string("the ") + field + " field's data runs into the control sequences in its line " +
               std::to_string(line + 1);
      }
      nibble += nibbles;
      // Run 0 comes from the four-nibble form alone and fills whatever is left of the line.
      if (run == 0) {
        x = width; // to the end of the line
      } else {
        x += static_cast<int>(run);
      }
      if (x > width) {
        return std::string("line ") + std::to_string(line + 1) + " of the " + field + " field is longer than the " +
               std::to_string(width) + " pixels of the picture area";
      }
    }
    // The next line starts on a whole byte, so an odd nibble is skipped: a line that stops at
    // nibble 7 is followed by one at nibble 8.
    if (nibble % 2 != 0) {
      ++nibble;
    }
  }
  return {};
}

// The rules of one sub-picture; appends what it breaks.
void CheckSpu(const std::string &spu, int frameWidth, int frameHeight, TVerifyProfile profile, const TPlace &where,
              TFindings &findings) {
  // The tests go from the outside inwards, and one returns as soon as later ones would have to
  // read by values that do not hold. The four bytes are the total size and the start of the
  // control sequences.
  if (spu.size() < 4) {
    findings.Add(where, "sub-pictures", "the sub-picture has fewer than 4 bytes");
    return;
  }
  const std::size_t size = Be16(spu, 0);
  const std::size_t control = Be16(spu, 2);
  // Bytes beyond the announced size are accepted, as GatherSpu may deliver some; from here on size
  // and not spu.size() is the limit.
  if (size != spu.size() && spu.size() < size) {
    findings.Add(where, "sub-pictures",
                 "the sub-picture announces " + std::to_string(size) + " bytes but holds " +
                     std::to_string(spu.size()));
    return;
  }
  // The control part needs room for the 4 fixed bytes of its first sequence, and it cannot start
  // inside the 4 leading bytes.
  if (control < 4 || control + 4 > size) {
    findings.Add(where, "sub-pictures",
                 "its control sequences start at byte " + std::to_string(control) + ", outside its " +
                     std::to_string(size) + " bytes");
    return;
  }
  if (ProfileHolds(profile, TProfileRule::DecoderBuffer) && size > kDvdMostSpuBytes) {
    findings.Add(where, RuleName(TProfileRule::DecoderBuffer),
                 "it has " + std::to_string(size) + " bytes, more than the " + std::to_string(kDvdMostSpuBytes) +
                     " of a DVD player's sub-picture buffer");
  }
  int starts = 0;
  int stops = 0;
  int colours = 0;
  int contrasts = 0;
  std::optional<TRect> area;
  std::optional<std::pair<std::size_t, std::size_t>> offsets;
  std::size_t at = control;
  for (int sequences = 0;; ++sequences) {
    // The pointers must go forward, so the chain ends in any case; the count of 65 sequences
    // bounds it sooner.
    if (sequences > 64 || at + 4 > size) {
      findings.Add(where, "sub-pictures", "its control sequences do not end");
      return;
    }
    // Bytes 0 and 1 of a sequence hold its delay, which is not judged; 2 and 3 point to the next
    // one, and the commands start at 4.
    const std::size_t next = Be16(spu, at + 2);
    std::size_t c = at + 4;
    bool ended = false;
    while (c < size && !ended) {
      const unsigned command = static_cast<unsigned char>(spu[c++]);
      // Set to the number of bytes that follow the command byte, and tested against size after the
      // switch for all commands alike. The cases that read arguments themselves test first,
      // because they run before that.
      std::size_t argument = 0;
      switch (command) {
      case 0x00:
      case 0x01:
        ++starts;
        break;
      case 0x02:
        ++stops;
        break;
      case 0x03:
        ++colours;
        argument = 2;
        break;
      case 0x04:
        ++contrasts;
        argument = 2;
        break;
      case 0x05:
        argument = 6;
        if (c + 6 <= size) {
          // Four 12-bit numbers in six bytes, both corners included in the area. 00 02 CF 00 02 3F
          // gives x 0 to 719 and y 0 to 575, so 720x576. A later area command replaces the one
          // before.
          const int x1 = static_cast<int>(Be16(spu, c) >> 4);
          const int x2 = static_cast<int>(Be16(spu, c + 1) & 0x0FFF);
          const int y1 = static_cast<int>(Be16(spu, c + 3) >> 4);
          const int y2 = static_cast<int>(Be16(spu, c + 4) & 0x0FFF);
          area = TRect{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
        }
        break;
      case 0x06:
        argument = 4;
        if (c + 4 <= size) {
          offsets = std::make_pair(std::size_t{Be16(spu, c)}, std::size_t{Be16(spu, c + 2)});
        }
        break;
      case 0x07:
        // This command gives its own length, counted from the length field on, so the whole of it
        // can be skipped unread.
        argument = c + 2 <= size ? Be16(spu, c) : 2;
        break;
      case 0xFF:
        ended = true;
        break;
      default:
        char text[8];
        std::snprintf(text, sizeof text, "%02X", command);
        findings.Add(where, "sub-pictures", std::string("unknown control command 0x") + text);
        return;
      }
      if (c + argument > size) {
        findings.Add(where, "sub-pictures", "a control command's arguments run past the sub-picture's end");
        return;
      }
      c += argument;
    }
    if (!ended) {
      findings.Add(where, "sub-pictures", "a control sequence has no end command");
      return;
    }
    if (next == at) {
      break; // the last sequence points to itself
    }
    // Going back would loop; the target also needs room for its 4 fixed bytes.
    if (next < at || next + 4 > size) {
      findings.Add(where, "sub-pictures",
                   "a control sequence points to byte " + std::to_string(next) + ", not to a later sequence");
      return;
    }
    at = next;
  }
  if (starts != 1) {
    findings.Add(where, "sub-pictures", "it has " + std::to_string(starts) + " start commands, not one");
  }
  if (stops != 1) {
    findings.Add(where, "sub-pictures", "it has " + std::to_string(stops) + " stop commands, not one");
  }
  if (ProfileHolds(profile, TProfileRule::PaletteEntries) && (colours == 0 || contrasts == 0)) {
    findings.Add(where, RuleName(TProfileRule::PaletteEntries),
                 std::string("it sets no ") + (colours == 0 ? "palette entries (command 0x03)" : "") +
                     (colours == 0 && contrasts == 0 ? " and no " : "") +
                     (contrasts == 0 ? "contrasts (command 0x04)" : "") +
                     "; a DVD player shows it in the colours of the sub-picture before");
  }
  if (!area) {
    findings.Add(where, "sub-pictures", "it sets no picture area");
    return;
  }
  if (ProfileHolds(profile, TProfileRule::EvenAreas) &&
      (area->x % 2 != 0 || area->y % 2 != 0 || area->width % 2 != 0 || area->height % 2 != 0)) {
    findings.Add(where, RuleName(TProfileRule::EvenAreas),
                 "its picture area " + std::to_string(area->width) + "x" + std::to_string(area->height) + " at " +
                     std::to_string(area->x) + "," + std::to_string(area->y) +
                     " has an odd size or place; DVD players draw such a sub-picture a line or a pixel off");
  }
  if (!area->Inside(frameWidth, frameHeight)) {
    findings.Add(where, "sub-pictures",
                 "its picture area " + std::to_string(area->width) + "x" + std::to_string(area->height) + " at " +
                     std::to_string(area->x) + "," + std::to_string(area->y) + " is not inside the " +
                     std::to_string(frameWidth) + "x" + std::to_string(frameHeight) + " frame");
    return;
  }
  if (!offsets) {
    findings.Add(where, "sub-pictures", "it gives no field offsets");
    return;
  }
  // Both fields have to start in the picture data, between the 4 leading bytes and the control
  // sequences.
  if (offsets->first < 4 || offsets->first >= control || offsets->second < 4 || offsets->second >= control) {
    findings.Add(where, "sub-pictures", "a field offset lies outside its picture data");
    return;
  }
  // The fields hold alternate lines, the top one the first: 33 lines split into 17 and 16, and a
  // picture of one line leaves 0 for the bottom field, whose data is then not read.
  const int topLines = (area->height + 1) / 2;
  const int bottomLines = area->height / 2;
  for (const auto &[offset, lines, field] :
       {std::tuple{offsets->first, topLines, "top"}, std::tuple{offsets->second, bottomLines, "bottom"}}) {
    if (const std::string problem = SpuFieldProblem(spu, offset, control, area->width, lines, field);
        !problem.empty()) {
      findings.Add(where, "sub-pictures", problem);
    }
  }
}

} // namespace

TVerifyReport VerifySupStream(std::string_view bytes, const TVerifyOptions &options) {
  TVerifyReport report;
  report.kind = "Blu-ray subtitle stream";
  report.itemsName = "display sets";
  report.profile = options.profile.value_or(DefaultProfileOf(TVerifiedKind::Sup));
  // Made after the profile is settled, because the constructor copies report.profile.
  TSupChecker checker(bytes, options, report);
  checker.Run();
  // Added when nothing else explains the lack, so a stream cut off in its first header is told as
  // that and not as empty too.
  if (report.items == 0 && report.errors.empty()) {
    report.errors.push_back({kEmptyRule, "", "the stream holds no display set", 0, {}});
  }
  return report;
}

TVerifyReport VerifyVobSubPair(const std::string &idxText, std::string_view subBytes, const TVerifyOptions &options) {
  TVerifyReport report;
  report.kind = "VobSub pair";
  report.itemsName = "sub-pictures";
  report.profile = options.profile.value_or(DefaultProfileOf(TVerifiedKind::VobSub));
  {
    // The block around it ends before the final return, so the destructor's summary is in the
    // report by then.
    TFindings findings(report);
    int frameWidth = 0;
    int frameHeight = 0;
    bool palette = false;
    int stream = -1;
    std::vector<TIdxEntry> entries;
    std::istringstream lines(idxText);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      const TPlace where{"line " + std::to_string(number), 0, {}};
      if (line.rfind("size:", 0) == 0) {
        if (std::sscanf(line.c_str(), "size: %dx%d", &frameWidth, &frameHeight) != 2 || frameWidth <= 0 ||
            frameHeight <= 0) {
          findings.Add(where, "index", "the size line is not \"size: WIDTHxHEIGHT\"");
        }
      } else if (line.rfind("palette:", 0) == 0) {
        palette = true;
        std::istringstream colours(line.substr(8));
        std::string colour;
        int count = 0;
        // Blanks are dropped, so "000000, ffffff" is read as two colours; the count goes on past a
        // bad one to keep the later numbers right.
        while (std::getline(colours, colour, ',')) {
          colour.erase(std::remove(colour.begin(), colour.end(), ' '), colour.end());
          if (colour.size() != 6 || !ParseHex(colour)) {
            findings.Add(where, "index", "palette colour " + std::to_string(count + 1) + " is not six hex digits");
          }
          ++count;
        }
        if (count != 16) {
          findings.Add(where, "index", "the palette has " + std::to_string(count) + " colours, not 16");
        }
      } else if (line.rfind("id:", 0) == 0) {
        char code[8] = {};
        int index = -1;
        if (std::sscanf(line.c_str(), "id: %7[^,], index: %d", code, &index) != 2 || index < 0 || index > 31) {
          findings.Add(where, "index", "the stream line is not \"id: CODE, index: N\" with N from 0 to 31");
        }
        stream = index;
      } else if (line.rfind("timestamp:", 0) == 0) {
        unsigned h = 0, m = 0, s = 0, ms = 0;
        char hex[32] = {};
        char sign = '\0';
        // sscanf's %u takes a minus sign and wraps the number, so a time that begins with one is
        // caught here; "timestamp: " is 11 characters long.
        const bool negative = line.size() > 11 && line[11] == '-';
        // The %c must find nothing: five conversions mean the line ends after the position, six
        // that text follows. %31s fits hex with its closing zero, and ParseHex then limits the
        // digits. Hours have no limit of their own.
        if (negative ||
            std::sscanf(line.c_str(), "timestamp: %u:%u:%u:%u, filepos: %31s%c", &h, &m, &s, &ms, hex, &sign) != 5 ||
            m > 59 || s > 59 || ms > 999 || !ParseHex(hex)) {
          findings.Add(where, "index", "the timestamp line is not \"timestamp: HH:MM:SS:mmm, filepos: HEX\"");
          continue;
        }
        if (stream < 0) {
          findings.Add(where, "index", "a timestamp comes before any \"id:\" line");
          continue;
        }
        TIdxEntry entry;
        entry.stream = stream;
        entry.line = number;
        // Widened to 64 bits before multiplying. 00:01:02:500 gives ((0 * 60 + 1) * 60 + 2) * 1000
        // + 500 = 62500 ms.
        entry.ms = ((static_cast<std::int64_t>(h) * 60 + m) * 60 + s) * 1000 + ms;
        entry.filePos = *ParseHex(hex);
        entry.timeText = line.substr(11, line.find(',') - 11);
        entries.push_back(entry);
      }
    }
    // Without a frame there is nothing to hold the picture areas against, so the check ends here.
    if (frameWidth == 0) {
      findings.Add({}, "index", "the index has no size line");
      return report;
    }
    if (!FrameSizeAllowed(report.profile, frameWidth, frameHeight)) {
      findings.Add({}, RuleName(TProfileRule::FrameSize),
                   "the frame size " + std::to_string(frameWidth) + "x" + std::to_string(frameHeight) + " is none of " +
                       FrameSizesText(report.profile));
    }
    if (!palette) {
      findings.Add({}, "index", "the index has no palette line");
    }
    // Kept for each stream apart, because an index can hold several streams and the times of one
    // say nothing about those of another.
    std::map<int, std::int64_t> lastTime;
    std::map<int, std::size_t> numbers;
    // The pointers stay valid because entries gets no more elements from here on.
    std::vector<std::pair<TPlace, const TIdxEntry *>> pictures; // the sub-pictures to gather and check
    for (const TIdxEntry &entry : entries) {
      const std::size_t number = ++numbers[entry.stream];
      const TPlace where{"stream " + std::to_string(entry.stream) + ", sub-picture " + std::to_string(number) + " at " +
                             entry.timeText + " (line " + std::to_string(entry.line) + ")",
                         number, entry.timeText};
      if (const auto last = lastTime.find(entry.stream); last != lastTime.end() && entry.ms < last->second) {
        findings.Add(where, "times", "its time comes before that of the sub-picture above it");
      }
      lastTime[entry.stream] = entry.ms;
      // Also keeps a huge position out of GatherSpu, whose sums would wrap round.
      if (entry.filePos >= subBytes.size()) {
        findings.Add(where, "file-positions",
                     "its file position " + std::to_string(entry.filePos) + " lies past the end of the " +
                         std::to_string(subBytes.size()) + "-byte picture stream");
        continue;
      }
      pictures.emplace_back(where, &entry);
    }
    // Each sub-picture gathered and checked on every core, its findings told in index order.
    RunInOrderGrouped<TVerifyReport>(
        pictures.size(), 16,
        [&](std::size_t i) {
          // Each sub-picture has a report of its own, as the workers must not write to the shared
          // one. The inner block ends before the return so that ownFindings has added its summary.
          TVerifyReport own;
          {
            TFindings ownFindings(own);
            const auto &[where, entry] = pictures[i];
            std::string problem;
            const std::string spu = GatherSpu(subBytes, entry->filePos, entry->stream, problem);
            if (!problem.empty()) {
              ownFindings.Add(where, "packets", problem);
            } else {
              CheckSpu(spu, frameWidth, frameHeight, report.profile, where, ownFindings);
            }
          }
          return own;
        },
        [&](std::size_t, TVerifyReport &&own) {
          // Passed through the shared findings so that the limit of 200 holds for the whole index.
          for (const TVerifyFinding &finding : own.errors) {
            findings.Add({finding.where, finding.entry, finding.time}, finding.rule, finding.text);
          }
        });
    report.items = entries.size();
    if (entries.empty()) {
      findings.Add({}, kEmptyRule, "the index lists no sub-picture");
    }
  }
  return report;
}

// Settles the profile and refuses one that does not go with the kind of file. It throws instead of
// adding a finding, because the request is at odds with itself whatever the file's contents.
TVerifyProfile ProfileFor(const TVerifyOptions &options, TVerifiedKind kind, const std::string &path) {
  const TVerifyProfile profile = options.profile.value_or(DefaultProfileOf(kind));
  if (!ProfileTakes(profile, kind)) {
    const char *kindText = kind == TVerifiedKind::Sup      ? "a Blu-ray subtitle stream"
                           : kind == TVerifiedKind::VobSub ? "a VobSub pair"
                                                           : "a BDN script";
    throw TQuillcraftError(path + " is " + kindText + "; profile " + ProfileName(profile) + " checks " +
                           (kind == TVerifiedKind::VobSub ? "Blu-ray streams and BDN scripts" : "VobSub pairs") +
                           ": choose another --profile");
  }
  return profile;
}

// An index is known by its name, the other kinds by their content. The profile is fixed in a copy
// of the options before the verifier is called, so an unfit one stops the run, for a pair before
// either file is read.
TVerifyReport VerifySubtitleFile(const std::string &path, const TVerifyOptions &options) {
  TVerifyOptions resolved = options;
  if (AsciiLower(path.size() >= 4 ? std::string_view(path).substr(path.size() - 4) : std::string_view()) == ".idx") {
    resolved.profile = ProfileFor(options, TVerifiedKind::VobSub, path);
    const std::string idx = ReadRegularFile(path, kMostIndexBytes, "VobSub index");
    // FILM.IDX goes with FILM.SUB, film.idx with film.sub: the stream found whatever its letter case.
    const std::string subPath = FindFileIgnoringCase(SubPathForIdx(path)).string();
    return VerifyVobSubPair(idx, ReadRegularFile(subPath, kMostStreamBytes, "VobSub picture stream"), resolved);
  }
  const std::string bytes = ReadRegularFile(path, kMostStreamBytes, "subtitle stream");
  if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'G') {
    resolved.profile = ProfileFor(options, TVerifiedKind::Sup, path);
    return VerifySupStream(bytes, resolved);
  }
  if (LooksLikeBdnScript(bytes)) {
    resolved.profile = ProfileFor(options, TVerifiedKind::Bdn, path);
    return VerifyBdnScript(bytes, std::filesystem::path(path).parent_path().string(), resolved);
  }
  throw TFormatError(path + " is neither a VobSub index (.idx), a Blu-ray subtitle stream (a .sup starts with "
                            "\"PG\") nor a BDN script (XML with a <BDN> element)");
}
