// The Blu-ray subtitle job: render, place, code and write every entry.
#include "core/sup/SupJob.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/colour/ColourModel.h"
#include "core/common/Errors.h"
#include "core/common/FileWriting.h"
#include "core/common/MessageSink.h"
#include "core/common/OrderedWork.h"
#include "core/job/JobHost.h"
#include "core/render/SubtitleLayout.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/Subtitle.h"
#include "core/sup/PgsPalette.h"
#include "core/sup/PgsSegments.h"

namespace {

constexpr std::int64_t kTicksPerSecond = 90000;
// The stream goes to its file in pieces of about this size, through one reused buffer.
constexpr std::size_t kWriteChunk = 1 << 20;

std::string EntryPrefix(int n, const std::string &loadedFile) {
  return "Entry " + std::to_string(n) + " of " + loadedFile + ": ";
}

// Adds the entry number and file name to errors from FrameToPtsTicks, which sees only the frame
// text. Each exception is rethrown as its own type, so a caller that tells the two apart still
// can.
std::uint32_t EntryTicks(const std::string &frames, int fpsThousandths, int n, const std::string &loadedFile) {
  try {
    return FrameToPtsTicks(frames, fpsThousandths);
  } catch (const TConvertError &error) {
    throw TConvertError(EntryPrefix(n, loadedFile) + error.what());
  } catch (const TFormatError &error) {
    throw TFormatError(EntryPrefix(n, loadedFile) + error.what());
  }
}

} // namespace

// The array has static storage, so the returned span stays valid after the call.
std::span<const TSupFrame> SupFrames() {
  static constexpr TSupFrame kFrames[] = {{1920, 1080}, {1280, 720}, {720, 576}, {720, 480}};
  return kFrames;
}

// Only an exact height matches: 576 gives 720 x 576, while 577 gives nothing.
std::optional<TSupFrame> SupFrameOfLines(int lines) {
  for (const TSupFrame &frame : SupFrames()) {
    if (frame.height == lines) {
      return frame;
    }
  }
  return std::nullopt;
}

// Example: 18 points without a pixel size is 24 pixels on a 480-line DVD frame; for 1080 lines the
// scale is 2.25, so the font becomes 54 pixels and a bottom offset of 30 becomes 68 (67.5 rounded
// away from zero).
TRenderSettings ScaledRenderSettings(const TRenderSettings &settings, int frameHeight) {
  const double scale = static_cast<double>(frameHeight) / FrameHeight(settings.isPal);
  TRenderSettings scaled = settings;
  // points * 96 / 72 pixels on the DVD frame, times the scale.
  const double dvdPixels = settings.fontPixelSize > 0 ? settings.fontPixelSize : settings.fontSize * 4.0 / 3.0;
  // Kept at 1 or more because a fontPixelSize of 0 means "not set" in the test above, which would
  // bring the unscaled point size back.
  scaled.fontPixelSize = std::max(1, static_cast<int>(std::lround(dvdPixels * scale)));
  scaled.bottomOffset = static_cast<int>(std::lround(settings.bottomOffset * scale));
  return scaled;
}

std::uint32_t FrameToPtsTicks(const std::string &frames, int fpsThousandths) {
  const std::int64_t frame = StrToInt(frames);
  // Must come before the division below, which uses the rate as its divisor.
  if (fpsThousandths <= 0) {
    throw TFormatError("the frame rate " + std::to_string(fpsThousandths) + " / 1000 is not above 0");
  }
  if (frame < 0) {
    throw TFormatError("frame " + frames + " lies before the start of the stream");
  }
  // frame / (fps / 1000) seconds, in ticks, rounded half up.
  const std::int64_t scaled = frame * kTicksPerSecond * 1000;
  // Numerator and divisor are doubled so that half a tick can be added in whole numbers, even for
  // an odd rate. Frame 100 at 23976: scaled is 9000000000, the quotient before truncation is
  // 375375.875, and the result is 375375. This rounds correctly only for frames of 0 or more,
  // hence the check above.
  const std::int64_t ticks = (2 * scaled + fpsThousandths) / (2 * static_cast<std::int64_t>(fpsThousandths));
  if (ticks > 0xFFFFFFFFLL) {
    throw TFormatError("frame " + frames + " lies beyond the 32-bit time stamp of the stream (about 13 h 15 min)");
  }
  return static_cast<std::uint32_t>(ticks);
}

std::string SupDoneMessage(const std::string &supPath) {
  return "All Done!\rThe generated Blu-ray subtitle file :\r" + supPath;
}

// Works in two passes so that bad entries are found before the output file is opened. The shared
// pointer keeps the document alive for the whole run, even if the host lets go of it while events
// are processed.
TJobOutcome RunSupJob(IJobHost &host, const TSupFrame &frame, const std::string &supPath) {
  IMessageSink &messages = host.Messages();
  const std::shared_ptr<const TSubtitle> document = host.LoadedSubtitle();
  if (!host.SubtitleReady() || !document) {
    messages.ShowMessage(kPleaseLoadMessage);
    return TJobOutcome::Refused;
  }
  const std::string loadedFile = host.LoadedFileName();
  const int count = document->Count();
  host.SetProgressRange(0, count);
  host.SetProgressPosition(0);

  const IColourChoice &colours = host.ColourChoice();
  // Built once, so all display sets carry the same colours; each show set repeats the palette
  // because it starts a new epoch.
  const std::vector<TPgsPaletteEntry> palette = SubtitlePgsPalette(
      colours.TextColor(), colours.AntialiasColor(), colours.OutlineColor(), ColourStandardForHeight(frame.height));

  // First pass, in entry order: times, the settings as they stand for each entry, the layout and
  // its place on the frame; every refusal comes from here, for the first entry that has one.
  struct TSupEntry {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    TPreparedSubtitle prepared;
    TDisplayRect place;
  };
  std::vector<TSupEntry> entries(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) {
    TSupEntry &supEntry = entries[static_cast<std::size_t>(n - 1)];
    const SubtitleLine entry = document->GetLine(n);
    const int fpsThousandths = StrToInt(host.FpsText());
    supEntry.start = EntryTicks(entry.StartFrame, fpsThousandths, n, loadedFile);
    supEntry.end = EntryTicks(entry.EndFrame, fpsThousandths, n, loadedFile);
    // Compared as ticks, and equality is refused too, so an entry stays up for at least one tick.
    if (supEntry.end <= supEntry.start) {
      throw TFormatError(EntryPrefix(n, loadedFile) + "it ends at frame " + entry.EndFrame +
                         ", not after its start at frame " + entry.StartFrame);
    }
    // Equal starts are accepted; the later entry then simply replaces the earlier one. Index n - 2
    // is the previous entry, since n counts from 1.
    if (n > 1 && supEntry.start < entries[static_cast<std::size_t>(n - 2)].start) {
      throw TFormatError(EntryPrefix(n, loadedFile) + "it starts before entry " + std::to_string(n - 1) +
                         "; a Blu-ray subtitle stream needs its entries in time order");
    }
    const TRenderSettings settings = ScaledRenderSettings(host.RenderSettings(), frame.height);
    supEntry.prepared = PrepareSubtitle(entry.Text1, entry.Text2, settings);
    const int width = supEntry.prepared.layout.pictureWidth;
    const int height = supEntry.prepared.layout.pictureHeight;
    // Must precede the placing: shifting a picture cannot make it fit a frame smaller than itself.
    // A picture of exactly the frame's size passes.
    if (width > frame.width || height > frame.height) {
      throw TFormatError(EntryPrefix(n, loadedFile) + "its picture (" + std::to_string(width) + " x " +
                         std::to_string(height) + ") is larger than the " + std::to_string(frame.width) + " x " +
                         std::to_string(frame.height) + " frame");
    }
    supEntry.place = KeepInsideFrame(
        PlaceOnFrame(width, height, frame.width, frame.height, settings.bottomOffset, supEntry.prepared.layout.atTop),
        frame.width, frame.height);
  }

  // Second pass: the pictures drawn and run-length coded on every core, the display sets written
  // in entry order as each one's turn comes.
  struct TCodedEntry {
    TSubtitlePicture rendered;
    std::string rle;
  };
  TOutputFile file(supPath, TFileWriteMode::Atomic);
  std::string stream;
  // The buffer is emptied only after a display set has taken it past the chunk size, so a quarter
  // more (262144 bytes) leaves room for that overshoot without growing.
  stream.reserve(kWriteChunk + (kWriteChunk >> 2));
  TPgsObject object;
  // Show and clear sets draw from this one counter, in the order they are written; after 65535 it
  // goes on from 0, as the field has 16 bits.
  std::uint16_t compositionNumber = 0;
  // The clearing of the entry on screen, written once the next entry's start is known.
  struct TPendingClear {
    std::uint32_t ticks = 0;
    TPgsObject window;
  };
  std::optional<TPendingClear> pendingClear;
  // The first function only reads its own prepared entry, so calls can run side by side. The
  // second changes stream, object, compositionNumber and pendingClear without a lock, and so
  // depends on being called for one entry at a time, in order.
  RunInOrder<TCodedEntry>(
      entries.size(),
      [&entries](std::size_t index) {
        TCodedEntry coded;
        coded.rendered = DrawPreparedSubtitle(entries[index].prepared);
        AppendPgsRleOfKeyPicture(coded.rle, coded.rendered.picture);
        return coded;
      },
      [&](std::size_t index, TCodedEntry &&coded) {
        const TSupEntry &supEntry = entries[index];
        host.ProcessPendingEvents();
        host.SetProgressPosition(static_cast<int>(index) + 1);
        // With a pending clear at 90000, a next start at 99000 writes it first, keeping time
        // stamps in order. A next start at 90000 or earlier drops it, because the new epoch
        // replaces the picture anyway.
        if (pendingClear && pendingClear->ticks < supEntry.start) {
          AppendPgsClearDisplaySet(stream, pendingClear->ticks, compositionNumber++, frame.width, frame.height,
                                   pendingClear->window);
        }
        host.ShowRenderedPicture(coded.rendered);
        object.x = supEntry.place.left;
        object.y = supEntry.place.top;
        object.width = coded.rendered.picture.width();
        object.height = coded.rendered.picture.height();
        object.rle = std::move(coded.rle);
        // Read anew for each entry, unlike the palette and layouts, which were settled before the
        // drawing began.
        object.forced = host.ForcedDisplay();
        AppendPgsShowDisplaySet(stream, supEntry.start, compositionNumber++, frame.width, frame.height, palette,
                                object);
        if (stream.size() >= kWriteChunk) {
          file.Write(stream);
          stream.clear();
        }
        // Only the rectangle is kept, with empty run-length data: a clear set writes the window
        // but no object.
        pendingClear = TPendingClear{supEntry.end, {object.x, object.y, object.width, object.height, {}}};
      });
  // The last entry has no successor to trigger its clear, so it is written here; without it the
  // last subtitle would have no end. A document without entries leaves nothing pending.
  if (pendingClear) {
    AppendPgsClearDisplaySet(stream, pendingClear->ticks, compositionNumber++, frame.width, frame.height,
                             pendingClear->window);
  }
  // Writes what is left below the chunk size, which has to happen before Commit.
  file.Write(stream);
  file.Commit();

  messages.ShowMessage(SupDoneMessage(supPath));
  host.JobFinished();
  return TJobOutcome::Done;
}
