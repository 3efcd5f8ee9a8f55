// Writing a loaded document as a Blu-ray subtitle stream (.sup): every entry drawn at the chosen
// frame size, shown at its start and cleared at its end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/job/GenerationJob.h"
#include "core/render/RenderSettings.h"

class IJobHost;

// A frame size of the stream.
struct TSupFrame {
  int width = 0;
  int height = 0;
};

// The frames a stream may have, largest first: 1920 x 1080, 1280 x 720, 720 x 576, 720 x 480.
std::span<const TSupFrame> SupFrames();
// The frame of a resolution given by its line count (1080, 720, 576, 480); nothing for any other.
std::optional<TSupFrame> SupFrameOfLines(int lines);
constexpr int kDefaultSupLines = 1080;

// The settings drawn on a frame of frameHeight lines so that a subtitle takes the share of the
// screen it takes on the DVD frame of the settings (576 or 480 lines): the font's pixel size
// and the bottom offset scale with the height, rounded to the nearest pixel; the outline width
// and the line gap stay as set.
TRenderSettings ScaledRenderSettings(const TRenderSettings &settings, int frameHeight);

// A frame number (decimal text) at fpsThousandths frames per 1000 s as a 90 kHz time stamp,
// rounded to the nearest tick. Throws TConvertError when the text is no number and
// TFormatError when the time is negative or beyond the 32-bit stamp (about 13 h 15 min).
std::uint32_t FrameToPtsTicks(const std::string &frames, int fpsThousandths);

// Renders every entry of the host's document at the frame's size, centred, its bottom at the
// scaled offset (moved inside the frame when the offset would push it out), coloured with the
// host's three colours (BT.709 above 576 lines, BT.601 below), and writes the stream to
// supPath through a temporary name renamed into place. Entries must start in time order and
// end after they start; an entry still on screen when the next starts is replaced by it.
// Refused (with "Please load an Srt/Sub/Txt file.") when the host has no checked document;
// every failure raises TQuillcraftError naming the file and entry, and leaves no supPath.
TJobOutcome RunSupJob(IJobHost &host, const TSupFrame &frame, const std::string &supPath);

// "All Done!\rThe generated Blu-ray subtitle file :\r" + supPath.
std::string SupDoneMessage(const std::string &supPath);
