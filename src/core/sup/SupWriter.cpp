// The Blu-ray writer: display sets of every planned entry, drawn and coded on every core.
#include "core/sup/SupWriter.h"

#include <memory>
#include <vector>

#include "core/colour/ColourModel.h"
#include "core/common/OrderedWork.h"
#include "core/common/StopRequest.h"
#include "core/sup/PgsPalette.h"
#include "core/sup/PgsSegments.h"

namespace {

// The stream goes to its file in pieces of about this size, through one reused buffer.
constexpr std::size_t kWriteChunk = 1 << 20;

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

std::unique_ptr<TOutputFile> WriteSupOfPlan(const TJobPlan &plan, const IColourChoice &colours,
                                            const std::string &supPath, IJobSink &sink) {
  const std::vector<TPgsPaletteEntry> palette = SubtitlePgsPalette(
      colours.TextColor(), colours.AntialiasColor(), colours.OutlineColor(), ColourStandardForHeight(plan.frameHeight));
  const std::vector<TPlannedEntry> &entries = plan.tracks.front().entries;
  const int total = static_cast<int>(entries.size());
  sink.Progress(0, total);
  struct TCodedEntry {
    TSubtitlePicture rendered;
    std::string rle;
  };
  auto file = std::make_unique<TOutputFile>(supPath, TFileWriteMode::Atomic);
  std::string stream;
  stream.reserve(kWriteChunk + (kWriteChunk >> 2));
  TPgsObject object;
  std::uint16_t compositionNumber = 0;
  // The clearing of the entry on screen, written once the next entry's start is known.
  struct TPendingClear {
    std::uint32_t ticks = 0;
    TPgsObject window;
  };
  std::optional<TPendingClear> pendingClear;
  // A few entries to a hand-over between threads.
  constexpr std::size_t kEntriesPerHandOver = 4;
  RunInOrderGrouped<TCodedEntry>(
      entries.size(), kEntriesPerHandOver,
      [&entries](std::size_t index) {
        TCodedEntry coded;
        coded.rendered = DrawPlannedEntry(entries[index]);
        AppendPgsRleOfKeyPicture(coded.rle, coded.rendered.picture);
        return coded;
      },
      [&](std::size_t index, TCodedEntry &&coded) {
        ThrowIfStopRequested();
        const TPlannedEntry &entry = entries[index];
        // The plan has checked that both fit the 32-bit stamp.
        const auto start = static_cast<std::uint32_t>(FrameToTicks(entry.startFrame, plan.frameRate));
        const auto end = static_cast<std::uint32_t>(FrameToTicks(entry.endFrame, plan.frameRate));
        if (pendingClear && pendingClear->ticks < start) {
          AppendPgsClearDisplaySet(stream, pendingClear->ticks, compositionNumber++, plan.frameWidth, plan.frameHeight,
                                   pendingClear->window);
        }
        object.x = entry.place.left;
        object.y = entry.place.top;
        object.width = coded.rendered.picture.width();
        object.height = coded.rendered.picture.height();
        object.rle = std::move(coded.rle);
        object.forced = plan.forced;
        AppendPgsShowDisplaySet(stream, start, compositionNumber++, plan.frameWidth, plan.frameHeight, palette, object);
        if (stream.size() >= kWriteChunk) {
          file->Write(stream);
          stream.clear();
        }
        pendingClear = TPendingClear{end, {object.x, object.y, object.width, object.height, {}}};
        sink.Progress(static_cast<int>(index) + 1, total);
        sink.PictureDrawn(coded.rendered);
      });
  if (pendingClear) {
    AppendPgsClearDisplaySet(stream, pendingClear->ticks, compositionNumber++, plan.frameWidth, plan.frameHeight,
                             pendingClear->window);
  }
  file->Write(stream);
  file->Close();
  return file;
}
