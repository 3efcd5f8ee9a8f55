// The conversion's plan: layout, times and every rule, once, for every format.
#include "core/job/JobPlan.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <iterator>
#include <utility>

#include "core/common/OrderedWork.h"
#include "core/common/StopRequest.h"
#include "core/render/BmpWriter.h"
#include "core/render/FontCoverage.h"
#include "core/render/SubtitleLayout.h"
#include "core/subtitle/AssTrack.h"
#include "core/subtitle/Subtitle.h"
#include "core/timeline/Timeline.h"
#include "core/vobsub/SonToVobSub.h"

namespace {

// Entries handed to a core at a time while the plan prepares them.
constexpr std::size_t kEntriesPreparedTogether = 32;

// PTS values of a VobSub stream are 33 bits of 90 kHz ticks; a Blu-ray stream's 32 bits.
constexpr std::int64_t kVobSubClockMs = ((std::int64_t{1} << 33) - 1) / 90;
// 4294967295 ticks at 90 kHz are about 47721 seconds, the 13 h 15 min the refusals speak of.
constexpr std::int64_t kSupClockTicks = 0xFFFFFFFFLL;

// `when` is the entry's times already written out as text; it may stay empty where a message needs
// the number alone.
struct TNamedEntry {
  int number = 0;
  std::string when;
};

// The leading :: below is needed: inside this namespace the plain name finds this overload, which
// hides the one taking plain numbers.
std::string EntryNumbersText(const std::vector<TNamedEntry> &entries) {
  std::vector<int> numbers;
  numbers.reserve(entries.size());
  for (const TNamedEntry &entry : entries) {
    numbers.push_back(entry.number);
  }
  return ::EntryNumbersText(numbers);
}

// One message about the entries of a file: one entry is named with its times, as every placed
// message is ("FILE: entry N (times): text"), several by their numbers.
TJobMessage EntriesMessage(const std::string &file, const std::vector<TNamedEntry> &entries,
                           const std::string &singular, const std::string &plural) {
  TJobMessage message;
  const bool one = entries.size() == 1;
  // For a single entry the place already holds its number and times, so the short text leaves them
  // out. For several the place is the file alone, and the short text has to carry the numbers
  // itself.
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
  // Only a plain a to z letter is raised; a reason that opens with a digit or with dashes, such as
  // an option's name, stays as it is.
  if (!sentence.empty() && sentence.front() >= 'a' && sentence.front() <= 'z') {
    sentence.front() = static_cast<char>(sentence.front() - 'a' + 'A');
  }
  // The full text holds both parts, while the detail keeps the text and the reason apart, the
  // latter with its first letter unchanged.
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

// The right and bottom edges belong to the rectangle. A right edge of 0 still shows one column and
// -1 shows none, while a left edge equal to the width is already outside.
bool WhollyOutside(const TDisplayRect &rect, int width, int height) {
  return rect.right < 0 || rect.bottom < 0 || rect.left >= width || rect.top >= height;
}

// The format's own limits for one entry; a refusal's reason, or "" when it fits.
std::string FormatLimitReason(const TJobPlan &plan, const TPlannedEntry &entry, std::size_t &subpictures) {
  // `subpictures` is a running total kept by the caller and raised here for VobSub, so an entry
  // must be passed once. Passing it twice would count its sub-pictures twice.
  if (plan.format == TOutputFormat::VobSub) {
    const std::int64_t startMs = FrameToVobSubMs(entry.startFrame, plan.frameRate);
    const std::int64_t endMs = FrameToVobSubMs(entry.endFrame, plan.frameRate);
    if (endMs > kVobSubClockMs) {
      return "it ends past the 33-bit presentation clock of a VobSub stream (about 26 h 30 min)";
    }
    // An entry whose start and end round to the same millisecond still takes one sub-picture,
    // hence the minimum of 1.
    const std::int64_t duration = std::max<std::int64_t>(endMs - startMs, 1);
    // The division rounds up: an entry exactly kMaxSubpictureMs long takes one sub-picture, and
    // one a millisecond longer takes two.
    subpictures += static_cast<std::size_t>((duration + kMaxSubpictureMs - 1) / kMaxSubpictureMs);
    if (subpictures > kMaxSubpictures) {
      return "the pair would need more than " + std::to_string(kMaxSubpictures) + " sub-pictures";
    }
  } else if (plan.format == TOutputFormat::Spumux) {
    // spumux writes the sub-pictures into a DVD's program stream, on the same 33-bit clock.
    if (FrameToTicks(entry.endFrame, plan.frameRate) > (std::int64_t{1} << 33) - 1) {
      return "it ends past the 33-bit presentation clock of a DVD's sub-pictures (about 26 h 30 min)";
    }
  } else if (FrameToTicks(entry.endFrame, plan.frameRate) > kSupClockTicks) {
    // A BDN script's pictures become a Blu-ray stream, on its 32-bit clock.
    return plan.format == TOutputFormat::Sup
               ? "it ends past the 32-bit time stamp of a Blu-ray subtitle stream (about 13 h 15 min)"
               : "it ends past the 32-bit time stamp of the Blu-ray stream an authoring suite makes of it (about 13 h "
                 "15 min)";
  }
  return {};
}

// An entry with no runs in its three lines counts as empty; ShowOverlapsTogether keeps such
// entries out of a stack.
bool HasText(const TPreparedSubtitle &prepared) {
  return !prepared.line1.runs.empty() || !prepared.line2.runs.empty() || !prepared.line3.runs.empty();
}

// True when an entry starts while an earlier one is still on screen (entries in start order).
bool EntriesOverlap(const std::vector<TPlannedEntry> &entries) {
  // The latest end so far is what a start is compared with. Entries that merely touch do not
  // overlap: 0-50 and 50-80 give false, 0-50 and 49-80 give true.
  std::int64_t lastEnd = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && entries[i].startFrame < lastEnd) {
      return true;
    }
    lastEnd = i == 0 ? entries[i].endFrame : std::max(lastEnd, entries[i].endFrame);
  }
  return false;
}

// The smallest rectangle that holds both, with inclusive edges on all sides.
TDisplayRect Union(const TDisplayRect &a, const TDisplayRect &b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

TDisplayRect Moved(const TDisplayRect &rect, int dx, int dy) {
  return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// The entries on screen together, as blocks stacked the way players stack them: bottom entries
// from the bottom offset up, the earlier start lowest; top entries from the top offset down, the
// earlier start highest. Each block touches the one before it.
std::vector<TPlannedBlock> StackBlocks(const std::vector<const TPlannedEntry *> &shown, int frameWidth, int frameHeight,
                                       int bottomOffset, int marginH) {
  // The bottom stack is built first and the top stack after it, so the front block is a bottom one
  // whenever there is one. Within a stack the order of `shown` decides which entry lies nearest
  // the edge.
  std::vector<TPlannedBlock> blocks;
  for (const bool atTop : {false, true}) {
    const TPlannedBlock *previous = nullptr;
    for (const TPlannedEntry *entry : shown) {
      const TSubtitleLayout &layout = entry->prepared.layout;
      if (layout.atTop != atTop) {
        continue;
      }
      int offset = bottomOffset;
      if (previous != nullptr) {
        offset = atTop ? previous->place.bottom + 1 : frameHeight - previous->place.top;
      }
      TPlannedBlock block;
      block.number = entry->number;
      block.prepared = entry->prepared;
      // A middle entry stays in the middle; the others stack from their edge.
      block.place = PlaceLayout(layout, frameWidth, frameHeight, offset, marginH);
      blocks.push_back(std::move(block));
      // The push may have moved the vector's storage, so the pointer is taken afresh after it; the
      // old value is not read again once the offset has been worked out.
      previous = &blocks.back();
    }
  }
  return blocks;
}

} // namespace

const char *FormatName(TOutputFormat format) {
  switch (format) {
  case TOutputFormat::Sup:
    return "Blu-ray subtitle stream";
  case TOutputFormat::Spumux:
    return "spumux script";
  case TOutputFormat::Bdn:
    return "BDN script";
  case TOutputFormat::VobSub:
    break;
  }
  return "VobSub";
}

// A stacked picture leaves its own `prepared` unfilled, so its first block's settings stand for
// the whole picture.
const TRenderSettings &PlannedSettings(const TPlannedEntry &entry) {
  return entry.blocks.empty() ? entry.prepared.settings : entry.blocks.front().prepared.settings;
}

std::string PlannedEntryName(const TPlannedEntry &entry, const TFrameRate &rate) {
  // After overlaps are cut, `number` counts pictures in time order and no longer matches the file.
  // `shown` then holds the file's entry numbers; it is empty for an entry that was not cut.
  return EntryNumbersText(entry.shown.empty() ? std::vector<int>{entry.number} : entry.shown) + " (" +
         EntryTimesText(entry.startFrame, entry.endFrame, rate) + ")";
}

namespace {

// The track's pictures where entries are on screen together: the time cut at every start and
// end, one picture per stretch holding every entry then on screen (entries without text add
// nothing to a stack). Pictures are numbered in time order.
std::vector<TPlannedEntry> ShowOverlapsTogether(const std::vector<TPlannedEntry> &entries, const TSupFrame &frame,
                                                int bottomOffset, int marginH, const std::string &file,
                                                const std::string &secondFile, const TFrameRate &rate,
                                                std::vector<TJobMessage> &warnings,
                                                std::vector<TJobMessage> &refusals) {
  // Entry 1 at 0-100 and entry 2 at 50-150 give the cuts 0, 50, 100 and 150, and so three
  // pictures: entry 1 alone, both together, then entry 2 alone. The entries must come in start
  // order, because `next` moves forward and does not look back.
  std::vector<std::int64_t> cuts;
  for (const TPlannedEntry &entry : entries) {
    cuts.push_back(entry.startFrame);
    cuts.push_back(entry.endFrame);
  }
  std::sort(cuts.begin(), cuts.end());
  // Entries often share a start or an end; without this step equal cuts would make stretches of no
  // length.
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<TPlannedEntry> pictures;
  std::vector<const TPlannedEntry *> active;
  std::vector<TNamedEntry> moved;
  std::size_t next = 0;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    ThrowIfStopRequested();
    const std::int64_t from = cuts[i];
    const std::int64_t to = cuts[i + 1];
    // An entry that ends exactly at `from` goes before new ones come in, so it is not stacked with
    // one that starts there. Since ends are cuts too, whatever stays active lasts at least until
    // `to`.
    std::erase_if(active, [from](const TPlannedEntry *entry) { return entry->endFrame <= from; });
    while (next < entries.size() && entries[next].startFrame <= from) {
      active.push_back(&entries[next++]);
    }
    // A gap between entries gives no picture, and the numbering simply goes on after it.
    if (active.empty()) {
      continue;
    }
    std::vector<const TPlannedEntry *> shown;
    std::copy_if(active.begin(), active.end(), std::back_inserter(shown),
                 [](const TPlannedEntry *entry) { return HasText(entry->prepared); });
    // When none of the active entries has text, the first one still stands for the stretch, so
    // that the stretch keeps a picture and the code below can rely on a front element.
    if (shown.empty()) {
      shown.push_back(active.front());
    }
    // A second language stacks above the first, whichever started first.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const TPlannedEntry *a, const TPlannedEntry *b) { return a->layer < b->layer; });
    // The sort just above is stable, so entries of one layer keep their start order, which
    // StackBlocks turns into their distance from the edge.
    TPlannedEntry picture;
    picture.number = static_cast<int>(pictures.size()) + 1;
    picture.startFrame = from;
    picture.endFrame = to;
    for (const TPlannedEntry *entry : shown) {
      picture.shown.push_back(entry->number);
    }
    // An entry alone on screen keeps the place PlanDocument gave it, including any move inside the
    // frame. `blocks` stays empty, which tells DrawPlannedEntry to draw it as a single layout.
    if (shown.size() == 1) {
      picture.prepared = shown.front()->prepared;
      picture.place = shown.front()->place;
      pictures.push_back(std::move(picture));
      continue;
    }
    picture.blocks = StackBlocks(shown, frame.width, frame.height, bottomOffset, marginH);
    // The blocks touch within a stack, but a bottom and a top stack may lie far apart; the
    // rectangle then also covers the empty lines between them.
    TDisplayRect around = picture.blocks.front().place;
    for (const TPlannedBlock &block : picture.blocks) {
      around = Union(around, block.place);
    }
    // A bottom stack and a top stack that meet in the middle cannot both be read.
    bool collide = false;
    // Each bottom or middle block is compared with each top block. Edges are inclusive, so sharing
    // a single line already counts as a collision; the horizontal positions play no part.
    for (const TPlannedBlock &low : picture.blocks) {
      for (const TPlannedBlock &high : picture.blocks) {
        collide =
            collide || (!low.prepared.layout.atTop && high.prepared.layout.atTop && low.place.top <= high.place.bottom);
      }
    }
    // Messages name the first entry shown, with the times of this stretch and not the entry's own.
    const TNamedEntry named{shown.front()->number, EntryTimesText(from, to, rate)};
    if (around.bottom - around.top + 1 > frame.height || collide) {
      // The first stretch that cannot be drawn is the one reported; later ones are skipped in
      // silence, but the loop goes on.
      if (refusals.empty()) {
        std::vector<TNamedEntry> names;
        for (const TPlannedEntry *entry : shown) {
          names.push_back({entry->number, {}});
        }
        // With a second language, each entry by its file.
        std::string namesText = EntryNumbersText(names);
        // Two files may both have an entry 3, so numbers alone would be ambiguous. Three entries
        // read "entry 3 of A, entry 4 of A and entry 2 of B".
        if (!secondFile.empty()) {
          namesText.clear();
          for (std::size_t k = 0; k < shown.size(); ++k) {
            namesText += std::string(k == 0 ? "" : k + 1 == shown.size() ? " and " : ", ") + "entry " +
                         std::to_string(shown[k]->number) + " of " + (shown[k]->layer == 0 ? file : secondFile);
          }
        }
        refusals.push_back(EntryRefusal(file, named,
                                        "No picture fits " + namesText + ", which are on screen together",
                                        "stacked, their texts are " + std::to_string(around.bottom - around.top + 1) +
                                            " pixels high, more than the " + std::to_string(frame.height) +
                                            "-line frame holds; a smaller font size makes them fit"));
      }
      continue;
    }
    const TDisplayRect inside = KeepInsideFrame(around, frame.width, frame.height);
    // All blocks move by the same shift as the rectangle around them, so they go on touching and
    // keep their order.
    if (!(inside == around)) {
      moved.push_back(named);
      for (TPlannedBlock &block : picture.blocks) {
        block.place = Moved(block.place, inside.left - around.left, inside.top - around.top);
      }
    }
    // From here on the picture's place is the rectangle around all its blocks, and
    // DrawPlannedEntry takes the block positions relative to it.
    picture.place = inside;
    pictures.push_back(std::move(picture));
  }
  if (!moved.empty()) {
    warnings.push_back(EntriesMessage(
        file, moved,
        "is shown with others whose stack reaches over the edge of the frame; the stack is moved inside it",
        "are shown with others whose stacks reach over the edge of the frame; the stacks are moved inside it"));
  }
  return pictures;
}

} // namespace

// Tracks made from an ASS script add nothing, because PlanJob leaves their entries empty.
std::size_t TJobPlan::EntryCount() const {
  std::size_t count = 0;
  for (const TTrackPlan &track : tracks) {
    count += track.entries.size();
  }
  return count;
}

// Blu-ray formats use the frame the request asks for; the DVD formats have a fixed width and a
// height that follows from PAL or NTSC.
TSupFrame TargetFrameOf(const TJobRequest &request) {
  if (IsBluRayFormat(request.format)) {
    return request.supFrame;
  }
  return {kFrameWidth, FrameHeight(request.render.isPal)};
}

TRenderSettings ScaledRenderSettings(const TRenderSettings &settings, int frameHeight) {
  // The PAL frame whatever the frame rate, so that the text takes the same share of every frame.
  const double scale = static_cast<double>(frameHeight) / kPalFrameHeight;
  // A pixel size that is set wins over the size in points. With a PAL height of 576, a 1080-line
  // frame scales by 1.875, so 18 points are 24 pixels on the DVD frame and 45 here.
  TRenderSettings scaled = settings;
  // points * 96 / 72 pixels on the DVD frame, times the scale.
  const double dvdPixels = settings.fontPixelSize > 0 ? settings.fontPixelSize : settings.fontSize * 4.0 / 3.0;
  // The result is written as a pixel size and kept at 1 or more, since 0 would be read as "not
  // set" and bring the unscaled size in points back.
  scaled.fontPixelSize = std::max(1, static_cast<int>(std::lround(dvdPixels * scale)));
  scaled.bottomOffset = static_cast<int>(std::lround(settings.bottomOffset * scale));
  scaled.marginH = static_cast<int>(std::lround(settings.marginH * scale));
  scaled.shadowOffset = static_cast<int>(std::lround(settings.shadowOffset * scale));
  scaled.boxPadding = static_cast<int>(std::lround(settings.boxPadding * scale));
  return scaled;
}

TRenderSettings TargetRenderSettings(const TJobRequest &request, const TSubtitle &document) {
  const TRenderSettings settings =
      request.render.ForDocument(document.Encoding().textEncoding, document.MarkupIsOwnFormat());
  // The settings are stated for a DVD frame, so DVD formats take them unscaled and Blu-ray formats
  // scale them to the requested height.
  if (IsBluRayFormat(request.format)) {
    TRenderSettings scaled = ScaledRenderSettings(settings, request.supFrame.height);
    // High-definition frames have square pixels.
    scaled.exactPixelAspect = scaled.exactPixelAspect && request.supFrame.height <= kPalFrameHeight;
    return scaled;
  }
  return settings;
}

std::string DocumentSizeRefusal(std::size_t entries, TOutputFormat format) {
  // An entry that is shown needs at least one sub-picture, so a plain count can refuse an
  // oversized job before any text is laid out. FormatLimitReason later does the exact count, in
  // which a long entry takes several.
  if (format == TOutputFormat::VobSub && entries > kMaxSubpictures) {
    return "it holds " + std::to_string(entries) + " entries, more than the " + std::to_string(kMaxSubpictures) +
           " sub-pictures a VobSub pair can hold";
  }
  return {};
}

namespace {

// One document's entries laid out into the track, under every rule that looks at an entry alone
// (warnings and refusals naming `file`); layer 1 is a second language stacked above the first,
// its times moved by `joined` (none for the first).
void PlanDocument(const TJobRequest &request, TJobPlan &plan, const TSubtitle &document, const std::string &file,
                  const TRenderSettings &settings, const TSupFrame &frame, int layer,
                  const std::function<std::int64_t(std::int64_t)> &joined, TTrackPlan &trackPlan) {
  const std::string frameText = std::to_string(frame.width) + " x " + std::to_string(frame.height);
  const auto when = [&](std::int64_t start, std::int64_t end) { return EntryTimesText(start, end, plan.frameRate); };
  // Each rule gathers its entries in a list of its own, so that a file gets one message per rule
  // after the run and not one per entry.
  std::vector<TNamedEntry> neverShown;
  std::vector<TNamedEntry> beforeStart;
  std::vector<TNamedEntry> outOfOrder;
  std::vector<TNamedEntry> moved;
  std::vector<std::pair<TNamedEntry, TDisplayRect>> unseen;
  std::vector<std::pair<TNamedEntry, TDisplayRect>> tooLarge;
  std::vector<std::pair<TNamedEntry, char32_t>> undrawable;
  trackPlan.entries.reserve(trackPlan.entries.size() + static_cast<std::size_t>(document.Count()));
  std::optional<std::int64_t> previousStart;
  // Each entry's text is decoded, measured and laid out on every core; the rules below see the
  // entries one by one in file order.
  const auto shownAtAll = [&](std::size_t index) {
    // This test uses the document's own times, before any joining, and both steps below call it,
    // so they agree on which entries were prepared.
    const std::int64_t end = document.Lines.EndFrame(index);
    return end > document.Lines.StartFrame(index) && end > 0;
  };
  // The first function may run on several cores at once and therefore only reads what it shares.
  // The second gets the results in file order, one at a time, which lets it append to the lists
  // without a lock and compare an entry with the one before it.
  RunInOrderGrouped<TPreparedSubtitle>(
      static_cast<std::size_t>(document.Count()), kEntriesPreparedTogether,
      [&](std::size_t index) {
        // Laying out an entry that will be dropped would be wasted work; an empty result keeps its
        // turn in the order.
        if (!shownAtAll(index)) {
          return TPreparedSubtitle();
        }
        // Indexes count from 0 here, while GetLine and the numbers in messages count from 1.
        const SubtitleLine line = document.GetLine(static_cast<int>(index) + 1);
        return PrepareSubtitle(line.Text1, line.Text2, settings, line.Text3);
      },
      [&](std::size_t index, TPreparedSubtitle &&prepared) {
        ThrowIfStopRequested();
        const int n = static_cast<int>(index) + 1;
        TPlannedEntry entry;
        entry.number = n;
        entry.layer = layer;
        entry.startFrame = document.Lines.StartFrame(index);
        entry.endFrame = document.Lines.EndFrame(index);
        if (joined && shownAtAll(index)) {
          // Times a moment apart from the other file's become the same change, where the entry
          // keeps a length.
          const std::int64_t start = joined(entry.startFrame);
          const std::int64_t end = joined(entry.endFrame);
          // With a change at 101 and a join of two frames, an entry at 100-102 would have both
          // ends moved to 101 and vanish, so it keeps its own times.
          if (end > start) {
            entry.startFrame = start;
            entry.endFrame = end;
          }
        }
        // The entry's times are written out only for an entry a rule names.
        const auto named = [&, start = entry.startFrame, end = entry.endFrame] {
          return TNamedEntry{n, when(start, end)};
        };
        if (!shownAtAll(index)) {
          neverShown.push_back(named());
          return;
        }
        if (entry.startFrame < 0) {
          // named() copied the times earlier, so the warning still shows the negative start that
          // the next line replaces with 0.
          beforeStart.push_back(named());
          entry.startFrame = 0;
        }
        entry.prepared = std::move(prepared);
        // Looking for missing characters stops for the whole document at the first one found,
        // since the refusal names just that entry and character.
        if (!request.allowMissingGlyphs && undrawable.empty()) {
          for (const TMarkedLine *line : {&entry.prepared.line1, &entry.prepared.line2, &entry.prepared.line3}) {
            for (const TMarkupRun &run : line->runs) {
              if (const char32_t missing = FirstUndrawableCharacter(run.text); missing != 0 && undrawable.empty()) {
                undrawable.emplace_back(named(), missing);
              }
            }
          }
        }
        const TSubtitleLayout &layout = entry.prepared.layout;
        const TDisplayRect place =
            PlaceLayout(layout, frame.width, frame.height, settings.bottomOffset, settings.marginH);
        // Size is tested before position, because moving a picture that is larger than the frame
        // could not bring it wholly inside.
        if (layout.pictureWidth > frame.width || layout.pictureHeight > frame.height) {
          tooLarge.emplace_back(named(), place);
          return;
        }
        if (WhollyOutside(place, frame.width, frame.height)) {
          unseen.emplace_back(named(), place);
          return;
        }
        entry.place = KeepInsideFrame(place, frame.width, frame.height);
        if (!(entry.place == place)) {
          moved.push_back(named());
        }
        // The comparison is with the entry kept just before this one; dropped entries do not
        // count. Starts of 10, 5 and 7 name the second entry alone, because 7 is not before 5.
        if (previousStart && entry.startFrame < *previousStart) {
          outOfOrder.push_back(named());
        }
        previousStart = entry.startFrame;
        trackPlan.entries.push_back(std::move(entry));
      });
  // Several refusals may follow from one document, one for each rule that was broken, with the
  // first entry found as the example.
  if (!tooLarge.empty()) {
    const auto &[named, place] = tooLarge.front();
    // Both edges belong to the rectangle, so a picture from 0 to 719 is 720 pixels wide.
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
    // The text lists all the unseen entries, while the reason describes the place of the first
    // one.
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
  if (!undrawable.empty()) {
    const auto &[named, missing] = undrawable.front();
    plan.refusals.push_back(EntryRefusal(file, named,
                                         std::string("No ") + FormatName(plan.format) + " was made: entry " +
                                             std::to_string(named.number) + " " + UndrawableCharacterText(missing),
                                         "--allow-missing-glyphs draws such characters as boxes"));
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
    // The sort is stable, so entries with equal starts stay in file order. Without any entry in
    // `outOfOrder` this document's entries already lie in start order.
    std::stable_sort(trackPlan.entries.begin(), trackPlan.entries.end(),
                     [](const TPlannedEntry &a, const TPlannedEntry &b) { return a.startFrame < b.startFrame; });
  }
  if (!moved.empty()) {
    plan.warnings.push_back(
        EntriesMessage(file, moved, "reaches over the edge of the " + frameText + " frame; it is moved inside it",
                       "reach over the edge of the " + frameText + " frame; they are moved inside it"));
  }
}

// The track's second language planned into it above the first: its entries in the first's size
// unless another is asked, right above the first's entries (a layer higher, which the stacking
// of entries on screen together puts above) or at the frame's top; its starts and ends within the
// join of one of the first's moved onto it.
void PlanSecondLanguage(const TJobRequest &request, TJobPlan &plan, const TJobStack &stack, const TSupFrame &frame,
                        TTrackPlan &trackPlan) {
  const TSubtitle &second = *stack.document;
  // This refusal leaves the first language's entries as they are; PlanJob then skips stacking and
  // the format's limits because a refusal exists.
  if (second.AssScript()) {
    TJobMessage refusal;
    refusal.detail.place = TErrorPlace::File(stack.fileName);
    refusal.detail.shortText = std::string("No ") + FormatName(plan.format) + " was made";
    refusal.detail.reason = "an ASS/SSA script draws its own places; only text files are stacked as a second language";
    refusal.text = stack.fileName + ": " + refusal.detail.shortText + ": " + refusal.detail.reason;
    plan.refusals.push_back(std::move(refusal));
    return;
  }
  // The second language works on a copy of the request, so a size or place of its own does not
  // reach the first language.
  TJobRequest secondRequest = request;
  if (request.stack.fontSize > 0) {
    secondRequest.render.fontSize = request.stack.fontSize;
  }
  if (request.stack.place == TStackPlace::Top) {
    secondRequest.render.alignment = 8;
  }
  const TRenderSettings settings = TargetRenderSettings(secondRequest, second);
  // At this point the track holds the first language alone. The changes are copied out before
  // PlanDocument appends the second language's entries, so the second is joined to the first and
  // not to itself.
  std::vector<std::int64_t> changes;
  for (const TPlannedEntry &entry : trackPlan.entries) {
    changes.push_back(entry.startFrame);
    changes.push_back(entry.endFrame);
  }
  // The binary search in `joined` depends on this order.
  std::sort(changes.begin(), changes.end());
  changes.erase(std::unique(changes.begin(), changes.end()), changes.end());
  // Two frames unless asked otherwise: a picture that changes again a frame or two later flickers.
  const std::int64_t join = request.stack.joinMs < 0
                                ? 2
                                : request.stack.joinMs * plan.frameRate.Numerator() /
                                      (1000 * plan.frameRate.Denominator());
  // Milliseconds become whole frames, rounded down: 100 ms at 25 frames a second is 2. Starting
  // the distance at join + 1 lets a change exactly `join` frames away still count. With changes at
  // 100 and 104 and a join of 2, 102 is equally near to both and becomes 104, since the later one
  // is tried first; 107 is too far and stays.
  const auto joined = [&changes, join](std::int64_t time) {
    const auto after = std::lower_bound(changes.begin(), changes.end(), time);
    std::int64_t nearest = time;
    std::int64_t distance = join + 1;
    if (after != changes.end() && *after - time < distance) {
      nearest = *after;
      distance = *after - time;
    }
    // The change before the time must be strictly nearer than the one after it to replace it.
    if (after != changes.begin() && time - *(after - 1) < distance) {
      nearest = *(after - 1);
    }
    return nearest;
  };
  // Layer 1 makes the overlap step stack these entries after the first language's, and the
  // warnings name the second file.
  PlanDocument(secondRequest, plan, second, stack.fileName, settings, frame, 1, joined, trackPlan);
  // The two languages now lie one after the other in the list, and both EntriesOverlap and
  // ShowOverlapsTogether need start order. On equal starts the first language stays ahead.
  std::stable_sort(trackPlan.entries.begin(), trackPlan.entries.end(),
                   [](const TPlannedEntry &a, const TPlannedEntry &b) { return a.startFrame < b.startFrame; });
}

} // namespace

// Problems with the content are gathered in the plan's refusals and not thrown, so a caller must
// look at them before using the entries: a refused plan may lack entries or whole tracks. A stop
// request does leave by an exception.
TJobPlan PlanJob(const TJobRequest &request) {
  TJobPlan plan;
  std::size_t entries = 0;
  for (const TJobTrack &track : request.tracks) {
    // The count runs on over the tracks, because a VobSub pair's limit covers them together; the
    // file at which the total passes the limit is the one named.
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
  // PlanDocument reads the format and the frame rate from the plan for its messages and times, so
  // they are set before the first track is laid out.
  plan.format = request.format;
  const TSupFrame frame = TargetFrameOf(request);
  plan.frameWidth = frame.width;
  plan.frameHeight = frame.height;
  plan.frameRate = request.frameRate;
  plan.forced = request.forced;
  plan.looks = request.looks;
  // Only the anti-aliased Blu-ray look has colours to spare for a shadow of its own.
  const bool fourColours = !IsBluRayFormat(request.format) || request.supLook == TSupLook::FourColours;
  // The warning is given when a shadow would be drawn, a colour was asked for it, and that colour
  // differs from the outline's; with equal colours nothing would look different.
  if (fourColours && request.render.shadowOffset > 0 && request.looks.shadow &&
      *request.looks.shadow != request.colours.OutlineColor()) {
    TJobMessage warning;
    warning.text = "The shadow is drawn in the outline colour " + ColorToRGBHex(request.colours.OutlineColor()) +
                   ", not in " + ColorToRGBHex(*request.looks.shadow) +
                   ": a picture of four colours gives it the outline's";
    plan.warnings.push_back(std::move(warning));
  }
  const auto when = [&](std::int64_t start, std::int64_t end) { return EntryTimesText(start, end, plan.frameRate); };
  // One total serves all tracks and is therefore declared outside the loop.
  std::size_t subpictures = 0;
  for (const TJobTrack &track : request.tracks) {
    TTrackPlan trackPlan;
    trackPlan.fileName = track.fileName;
    trackPlan.lang = track.lang;
    const TSubtitle &document = *track.document;
    if (document.AssScript()) {
      // A script is laid out by libass as its timeline is drawn (CheckScriptEvents).
      plan.tracks.push_back(std::move(trackPlan));
      // The empty track is still added, which keeps plan.tracks in step with request.tracks for
      // the lookup of a second language below.
      continue;
    }
    const TRenderSettings settings = TargetRenderSettings(request, document);
    PlanDocument(request, plan, document, track.fileName, settings, frame, 0, {}, trackPlan);
    const std::string &file = track.fileName;
    std::string secondFile;
    // The number of tracks planned so far is this track's index, since each earlier turn of the
    // loop added exactly one. A missing or empty stack at that index means the track has one
    // language.
    if (const std::size_t index = plan.tracks.size();
        index < request.stacks.size() && request.stacks[index].document) {
      PlanSecondLanguage(request, plan, request.stacks[index], frame, trackPlan);
      secondFile = request.stacks[index].fileName;
    }
    // After a refusal the list may lack entries, so cutting it up would be wasted work. Without
    // overlaps the entries keep their file numbers and have no blocks.
    if (plan.refusals.empty() && EntriesOverlap(trackPlan.entries)) {
      // The function returns pictures that hold copies of the layouts, so the list it read from
      // can be replaced by its result.
      trackPlan.entries = ShowOverlapsTogether(trackPlan.entries, frame, settings.bottomOffset, settings.marginH, file,
                                               secondFile, plan.frameRate, plan.warnings, plan.refusals);
    }
    // The limits are checked after the cutting, because the pictures made by it are what gets
    // written: two overlapping entries can become three pictures and need more sub-pictures.
    if (plan.refusals.empty()) {
      for (const TPlannedEntry &entry : trackPlan.entries) {
        const std::string reason = FormatLimitReason(plan, entry, subpictures);
        if (!reason.empty()) {
          // A picture's own number means nothing to the reader of the file, so the first file
          // entry it shows is named in its place.
          const int number = entry.shown.empty() ? entry.number : entry.shown.front();
          plan.refusals.push_back(EntryRefusal(file, {number, when(entry.startFrame, entry.endFrame)},
                                               std::string("No ") + FormatName(plan.format) + " was made", reason));
          break;
        }
      }
    }
    plan.tracks.push_back(std::move(trackPlan));
  }
  return plan;
}

// This applies to a script's events the rules on times, characters and format limits that
// PlanDocument and FormatLimitReason apply to text entries. Rules on size and place are not
// checked here. The first refusal ends the check, and the warnings gathered until then are not
// given.
void CheckScriptEvents(const std::vector<TAssEvent> &events, const std::string &file, TOutputFormat format,
                       bool allowMissingGlyphs, std::vector<TJobMessage> &warnings,
                       std::vector<TJobMessage> &refusals) {
  // Event times are in milliseconds; a rate at which one frame is one millisecond lets the
  // frame-based helpers take them unchanged.
  const TFrameRate clock = TFrameRate::Milliseconds();
  const auto named = [&](const TAssEvent &event) {
    return TNamedEntry{event.number, EntryTimesText(event.startMs, event.endMs, clock)};
  };
  std::vector<TNamedEntry> neverShown;
  std::vector<TNamedEntry> outOfOrder;
  std::int64_t lastStart = 0;
  bool any = false;
  std::size_t subpictures = 0;
  for (const TAssEvent &event : events) {
    if (event.endMs <= event.startMs || event.endMs <= 0) {
      neverShown.push_back(named(event));
      continue;
    }
    // A start is compared with the latest start among the shown events before it. `any` keeps the
    // first of them from being compared with the initial 0, which would wrongly name one that
    // starts before the film.
    if (any && event.startMs < lastStart) {
      outOfOrder.push_back(named(event));
    }
    lastStart = std::max(lastStart, event.startMs);
    any = true;
    if (!allowMissingGlyphs) {
      // The characters checked are those of the text EventShownText returns, not of the event's
      // raw text.
      const QString shown = QString::fromStdString(EventShownText(event.text));
      if (const char32_t missing = FirstUndrawableCharacter(shown); missing != 0) {
        refusals.push_back(EntryRefusal(file, named(event),
                                        std::string("No ") + FormatName(format) + " was made: entry " +
                                            std::to_string(event.number) + " " + UndrawableCharacterText(missing),
                                        "--allow-missing-glyphs draws such characters as boxes"));
        return;
      }
    }
    std::string reason;
    if (format == TOutputFormat::VobSub) {
      const std::int64_t duration = std::max<std::int64_t>(event.endMs - event.startMs, 1);
      // As for text entries, the count rounds up per event and adds to a total over the events.
      // The clock is tested first, so an event that breaks both limits is reported for its end
      // time.
      subpictures += static_cast<std::size_t>((duration + kMaxSubpictureMs - 1) / kMaxSubpictureMs);
      if (event.endMs > kVobSubClockMs) {
        reason = "it ends past the 33-bit presentation clock of a VobSub stream (about 26 h 30 min)";
      } else if (subpictures > kMaxSubpictures) {
        reason = "the pair would need more than " + std::to_string(kMaxSubpictures) + " sub-pictures";
      }
    } else if (format == TOutputFormat::Spumux && FrameToTicks(event.endMs, clock) > (std::int64_t{1} << 33) - 1) {
      reason = "it ends past the 33-bit presentation clock of a DVD's sub-pictures (about 26 h 30 min)";
    } else if (IsBluRayFormat(format) && FrameToTicks(event.endMs, clock) > kSupClockTicks) {
      reason = format == TOutputFormat::Sup
                   ? "it ends past the 32-bit time stamp of a Blu-ray subtitle stream (about 13 h 15 min)"
                   : "it ends past the 32-bit time stamp of the Blu-ray stream an authoring suite makes of it (about "
                     "13 h 15 min)";
    }
    if (!reason.empty()) {
      refusals.push_back(
          EntryRefusal(file, named(event), std::string("No ") + FormatName(format) + " was made", reason));
      return;
    }
  }
  // This point is reached when nothing was refused, so the warnings belong to a script that passes
  // these rules.
  if (!neverShown.empty()) {
    warnings.push_back(EntriesMessage(file, neverShown,
                                      "ends before it starts or at its start, so it would never be shown; it "
                                      "is left out",
                                      "end before they start or at their start, so they would never be shown; "
                                      "they are left out"));
  }
  if (!outOfOrder.empty()) {
    warnings.push_back(EntriesMessage(
        file, outOfOrder, "starts before the entry above it; the entries are written in start-time order",
        "start before the entries above them; the entries are written in start-time order"));
  }
}

TSubtitlePicture DrawPlannedEntry(const TPlannedEntry &entry) {
  if (entry.blocks.empty()) {
    // The place planned for the entry may differ from the one its layout came with, as when it was
    // moved inside the frame, so both copies of the display rectangle are replaced.
    TSubtitlePicture picture = DrawPreparedSubtitle(entry.prepared);
    picture.displayRect = entry.place;
    picture.layout.displayRect = entry.place;
    return picture;
  }
  // Every block drawn alone, then its ink put at its place in one picture around them all.
  const int width = entry.place.right - entry.place.left + 1;
  const int height = entry.place.bottom - entry.place.top + 1;
  // The first block's box decides the inks of the whole picture, and the copy below uses the same
  // fill index as the background of every block.
  const TPictureInks inks = InksOfBox(PlannedSettings(entry).box);
  const int clear = inks.FillIndex();
  TSubtitlePicture stacked;
  stacked.inks = inks;
  stacked.picture = QImage(width, height, QImage::Format_Indexed8);
  stacked.picture.setColorTable(KeyColourTable());
  // A new QImage holds undefined pixels, and the places no block covers are not written later, so
  // the picture is filled first.
  stacked.picture.fill(clear);
  for (const TPlannedBlock &block : entry.blocks) {
    const TSubtitlePicture part = DrawPreparedSubtitle(block.prepared);
    // entry.place encloses the blocks, so these offsets are not negative. With the picture at
    // (100, 400), a block at (120, 440) goes to column 20 and row 40.
    const int left = block.place.left - entry.place.left;
    const int top = block.place.top - entry.place.top;
    for (int y = 0; y < part.picture.height(); ++y) {
      const uchar *from = part.picture.constScanLine(y);
      // An indexed image with 8 bits has one byte per pixel, so `left` can be added directly to
      // the row's start. The copy needs each part to be no larger than its block's rectangle.
      uchar *to = stacked.picture.scanLine(top + y) + left;
      for (int x = 0; x < part.picture.width(); ++x) {
        // Background pixels are skipped, so where rectangles overlap a block's empty margin does
        // not wipe out ink already placed.
        if (from[x] != clear) {
          to[x] = from[x];
        }
      }
    }
    // The stack reports the widest first line and the widest second line found among its blocks.
    stacked.line1Width = std::max(stacked.line1Width, part.line1Width);
    stacked.line2Width = std::max(stacked.line2Width, part.line2Width);
  }
  // No single layout describes the stack, so its size and place are filled in from the planned
  // rectangle.
  stacked.layout.pictureWidth = width;
  stacked.layout.pictureHeight = height;
  stacked.layout.displayRect = entry.place;
  stacked.displayRect = entry.place;
  return stacked;
}
