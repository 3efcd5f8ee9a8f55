// The conversion's plan: layout, times and every rule, once, for every format.
#include "core/job/JobPlan.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/common/StopRequest.h"
#include "core/render/SubtitleLayout.h"
#include "core/subtitle/Subtitle.h"
#include "core/vobsub/SonToVobSub.h"

namespace {

// PTS values of a VobSub stream are 33 bits of 90 kHz ticks; a Blu-ray stream's 32 bits.
constexpr std::int64_t kVobSubClockMs = ((std::int64_t{1} << 33) - 1) / 90;
constexpr std::int64_t kSupClockTicks = 0xFFFFFFFFLL;

// Up to this many entries are named in a message; the rest are counted.
constexpr std::size_t kNamedEntries = 3;

struct TNamedEntry {
  int number = 0;
  std::string when;
};

// "entry 4", "entries 4 and 9", "entries 4, 9, 12 and 20 more".
std::string EntryNumbersText(const std::vector<TNamedEntry> &entries) {
  const std::size_t named = std::min(entries.size(), kNamedEntries);
  std::string numbers;
  for (std::size_t i = 0; i < named; ++i) {
    const bool last = i + 1 == named && entries.size() <= kNamedEntries;
    numbers += (i == 0 ? "" : last ? " and " : ", ") + std::to_string(entries[i].number);
  }
  if (entries.size() > kNamedEntries) {
    numbers += " and " + std::to_string(entries.size() - kNamedEntries) + " more";
  }
  return (entries.size() == 1 ? "entry " : "entries ") + numbers;
}

// One message about the entries of a file: one entry is named with its times, as every placed
// message is ("FILE: entry N (times): text"), several by their numbers.
TJobMessage EntriesMessage(const std::string &file, const std::vector<TNamedEntry> &entries,
                           const std::string &singular, const std::string &plural) {
  TJobMessage message;
  const bool one = entries.size() == 1;
  const std::string body = one ? singular : EntryNumbersText(entries) + " " + plural;
  message.text = file + ": " + EntryNumbersText(entries) + (one ? " (" + entries.front().when + ")" : "") + " " +
                 (one ? singular : plural);
  message.detail.place =
      one ? TErrorPlace::Entry(file, entries.front().number, entries.front().when) : TErrorPlace::File(file);
  message.detail.shortText = body;
  return message;
}

TJobMessage EntryRefusal(const std::string &file, const TNamedEntry &entry, const std::string &text,
                         const std::string &reason) {
  TJobMessage message;
  // The window has no other place for the reason: it follows the text as a sentence of its own.
  std::string sentence = reason;
  if (!sentence.empty() && sentence.front() >= 'a' && sentence.front() <= 'z') {
    sentence.front() = static_cast<char>(sentence.front() - 'a' + 'A');
  }
  message.text = text + ".\r" + sentence + ".";
  message.detail.place = TErrorPlace::Entry(file, entry.number, entry.when);
  message.detail.shortText = text;
  message.detail.reason = reason;
  return message;
}

std::string RectText(const TDisplayRect &rect) {
  return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " + std::to_string(rect.right) + ", " +
         std::to_string(rect.bottom) + ")";
}

bool WhollyOutside(const TDisplayRect &rect, int width, int height) {
  return rect.right < 0 || rect.bottom < 0 || rect.left >= width || rect.top >= height;
}

const char *FormatName(TOutputFormat format) {
  switch (format) {
  case TOutputFormat::Sup:
    return "Blu-ray subtitle stream";
  case TOutputFormat::Spumux:
    return "spumux script";
  case TOutputFormat::VobSub:
    break;
  }
  return "VobSub";
}

// The format's own limits for one entry; a refusal's reason, or "" when it fits.
std::string FormatLimitReason(const TJobPlan &plan, const TPlannedEntry &entry, std::size_t &subpictures) {
  if (plan.format == TOutputFormat::VobSub) {
    const std::int64_t startMs = FrameToVobSubMs(entry.startFrame, plan.frameRate);
    const std::int64_t endMs = FrameToVobSubMs(entry.endFrame, plan.frameRate);
    if (endMs > kVobSubClockMs) {
      return "it ends past the 33-bit presentation clock of a VobSub stream (about 26 h 30 min)";
    }
    const std::int64_t duration = std::max<std::int64_t>(endMs - startMs, 1);
    subpictures += static_cast<std::size_t>((duration + kMaxSubpictureMs - 1) / kMaxSubpictureMs);
    if (subpictures > kMaxSubpictures) {
      return "the pair would need more than " + std::to_string(kMaxSubpictures) + " sub-pictures";
    }
  } else if (plan.format == TOutputFormat::Sup) {
    if (FrameToTicks(entry.endFrame, plan.frameRate) > kSupClockTicks) {
      return "it ends past the 32-bit time stamp of a Blu-ray subtitle stream (about 13 h 15 min)";
    }
  }
  return {};
}

} // namespace

std::size_t TJobPlan::EntryCount() const {
  std::size_t count = 0;
  for (const TTrackPlan &track : tracks) {
    count += track.entries.size();
  }
  return count;
}

TSupFrame TargetFrameOf(const TJobRequest &request) {
  if (request.format == TOutputFormat::Sup) {
    return request.supFrame;
  }
  return {kFrameWidth, FrameHeight(request.render.isPal)};
}

TRenderSettings ScaledRenderSettings(const TRenderSettings &settings, int frameHeight) {
  const double scale = static_cast<double>(frameHeight) / FrameHeight(settings.isPal);
  TRenderSettings scaled = settings;
  // points * 96 / 72 pixels on the DVD frame, times the scale.
  const double dvdPixels = settings.fontPixelSize > 0 ? settings.fontPixelSize : settings.fontSize * 4.0 / 3.0;
  scaled.fontPixelSize = std::max(1, static_cast<int>(std::lround(dvdPixels * scale)));
  scaled.bottomOffset = static_cast<int>(std::lround(settings.bottomOffset * scale));
  return scaled;
}

TRenderSettings TargetRenderSettings(const TJobRequest &request, const TSubtitle &document) {
  const TRenderSettings settings = request.render.ForTextEncoding(document.Encoding().textEncoding);
  if (request.format == TOutputFormat::Sup) {
    return ScaledRenderSettings(settings, request.supFrame.height);
  }
  return settings;
}

std::string DocumentSizeRefusal(std::size_t entries, TOutputFormat format) {
  if (format == TOutputFormat::VobSub && entries > kMaxSubpictures) {
    return "it holds " + std::to_string(entries) + " entries, more than the " + std::to_string(kMaxSubpictures) +
           " sub-pictures a VobSub pair can hold";
  }
  return {};
}

TJobPlan PlanJob(const TJobRequest &request) {
  TJobPlan plan;
  std::size_t entries = 0;
  for (const TJobTrack &track : request.tracks) {
    entries += static_cast<std::size_t>(track.document->Count());
    const std::string reason = DocumentSizeRefusal(entries, request.format);
    if (!reason.empty()) {
      TJobMessage refusal;
      refusal.text = std::string("No ") + FormatName(request.format) + " was made: " + track.fileName + ": " + reason;
      refusal.detail.place = TErrorPlace::File(track.fileName);
      refusal.detail.shortText = std::string("No ") + FormatName(request.format) + " was made";
      refusal.detail.reason = reason;
      plan.refusals.push_back(std::move(refusal));
      return plan;
    }
  }
  plan.format = request.format;
  const TSupFrame frame = TargetFrameOf(request);
  plan.frameWidth = frame.width;
  plan.frameHeight = frame.height;
  plan.frameRate = request.frameRate;
  plan.forced = request.forced;
  const std::string frameText = std::to_string(frame.width) + " x " + std::to_string(frame.height);
  std::size_t subpictures = 0;
  for (const TJobTrack &track : request.tracks) {
    TTrackPlan trackPlan;
    trackPlan.fileName = track.fileName;
    trackPlan.lang = track.lang;
    const TSubtitle &document = *track.document;
    const TRenderSettings settings = TargetRenderSettings(request, document);
    const auto when = [&](std::int64_t start, std::int64_t end) { return EntryTimesText(start, end, plan.frameRate); };
    std::vector<TNamedEntry> neverShown;
    std::vector<TNamedEntry> beforeStart;
    std::vector<TNamedEntry> outOfOrder;
    std::vector<TNamedEntry> moved;
    std::vector<std::pair<TNamedEntry, TDisplayRect>> unseen;
    std::vector<std::pair<TNamedEntry, TDisplayRect>> tooLarge;
    trackPlan.entries.reserve(static_cast<std::size_t>(document.Count()));
    for (int n = 1; n <= document.Count(); ++n) {
      ThrowIfStopRequested();
      const std::size_t index = static_cast<std::size_t>(n - 1);
      TPlannedEntry entry;
      entry.number = n;
      entry.startFrame = document.Lines.StartFrame(index);
      entry.endFrame = document.Lines.EndFrame(index);
      const TNamedEntry named{n, when(entry.startFrame, entry.endFrame)};
      if (entry.endFrame <= entry.startFrame || entry.endFrame <= 0) {
        neverShown.push_back(named);
        continue;
      }
      if (entry.startFrame < 0) {
        beforeStart.push_back(named);
        entry.startFrame = 0;
      }
      const SubtitleLine line = document.GetLine(n);
      entry.prepared = PrepareSubtitle(line.Text1, line.Text2, settings);
      const TSubtitleLayout &layout = entry.prepared.layout;
      const TDisplayRect place = PlaceOnFrame(layout.pictureWidth, layout.pictureHeight, frame.width, frame.height,
                                              settings.bottomOffset, layout.atTop);
      if (layout.pictureWidth > frame.width || layout.pictureHeight > frame.height) {
        tooLarge.emplace_back(named, place);
        continue;
      }
      if (WhollyOutside(place, frame.width, frame.height)) {
        unseen.emplace_back(named, place);
        continue;
      }
      entry.place = KeepInsideFrame(place, frame.width, frame.height);
      if (!(entry.place == place)) {
        moved.push_back(named);
      }
      if (!trackPlan.entries.empty() && entry.startFrame < trackPlan.entries.back().startFrame) {
        outOfOrder.push_back(named);
      }
      trackPlan.entries.push_back(std::move(entry));
    }
    const std::string &file = track.fileName;
    if (!tooLarge.empty()) {
      const auto &[named, place] = tooLarge.front();
      const int width = place.right - place.left + 1;
      const int height = place.bottom - place.top + 1;
      plan.refusals.push_back(
          EntryRefusal(file, named,
                       std::string("No ") + FormatName(plan.format) + " was made: the picture of entry " +
                           std::to_string(named.number) + " is larger than the frame",
                       "its picture (" + std::to_string(width) + " x " + std::to_string(height) +
                           ") is larger than the " + frameText + " frame; a smaller font size makes it fit"));
    }
    if (!unseen.empty()) {
      std::vector<TNamedEntry> names;
      for (const auto &item : unseen) {
        names.push_back(item.first);
      }
      const auto &[named, place] = unseen.front();
      TJobMessage refusal =
          EntryRefusal(file, named,
                       std::string("No ") + FormatName(plan.format) + " was made: " + EntryNumbersText(names) +
                           " would not be seen at all",
                       "the picture of entry " + std::to_string(named.number) + " lies at " + RectText(place) +
                           ", wholly outside the " + frameText + " frame; a smaller bottom offset brings it back");
      plan.refusals.push_back(std::move(refusal));
    }
    if (!neverShown.empty()) {
      plan.warnings.push_back(EntriesMessage(file, neverShown,
                                             "ends before it starts or at its start, so it would never be shown; it "
                                             "is left out",
                                             "end before they start or at their start, so they would never be shown; "
                                             "they are left out"));
    }
    if (!beforeStart.empty()) {
      plan.warnings.push_back(EntriesMessage(file, beforeStart, "starts before the film; it is shown from its start",
                                             "start before the film; they are shown from its start"));
    }
    if (!outOfOrder.empty()) {
      plan.warnings.push_back(EntriesMessage(
          file, outOfOrder, "starts before the entry above it; the entries are written in start-time order",
          "start before the entries above them; the entries are written in start-time order"));
      std::stable_sort(trackPlan.entries.begin(), trackPlan.entries.end(),
                       [](const TPlannedEntry &a, const TPlannedEntry &b) { return a.startFrame < b.startFrame; });
    }
    if (!moved.empty()) {
      plan.warnings.push_back(
          EntriesMessage(file, moved, "reaches over the edge of the " + frameText + " frame; it is moved inside it",
                         "reach over the edge of the " + frameText + " frame; they are moved inside it"));
    }
    if (plan.refusals.empty()) {
      for (const TPlannedEntry &entry : trackPlan.entries) {
        const std::string reason = FormatLimitReason(plan, entry, subpictures);
        if (!reason.empty()) {
          plan.refusals.push_back(EntryRefusal(file, {entry.number, when(entry.startFrame, entry.endFrame)},
                                               std::string("No ") + FormatName(plan.format) + " was made", reason));
          break;
        }
      }
    }
    plan.tracks.push_back(std::move(trackPlan));
  }
  return plan;
}

TSubtitlePicture DrawPlannedEntry(const TPlannedEntry &entry) {
  TSubtitlePicture picture = DrawPreparedSubtitle(entry.prepared);
  picture.displayRect = entry.place;
  picture.layout.displayRect = entry.place;
  return picture;
}
