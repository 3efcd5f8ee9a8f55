// ASS/SSA scripts to a Blu-ray presentation graphics stream.
#include "core/ass/AssSupWriter.h"

#include <algorithm>
#include <optional>

#include "core/ass/AssPictures.h"
#include "core/ass/PictureQuantiser.h"
#include "core/common/Errors.h"
#include "core/common/StopRequest.h"
#include "core/sup/PgsPalette.h"
#include "core/sup/PgsSegments.h"

namespace {

// Palette ids 0..254: id 255 is left free as some decoders reserve it.
constexpr int kPgsColours = 255;
// A millisecond is 90 ticks of the 90 kHz clock.
constexpr std::int64_t kTicksPerMs = 90;
// The stream's 32-bit clock: about 13 hours 15 minutes.
constexpr std::int64_t kLastTick = 0xFFFFFFFFLL;

} // namespace

std::unique_ptr<TOutputFile> WriteSupOfAssScript(const std::string &script, const std::string &fileName,
                                                 const TSupFrame &frame, bool forced, const std::string &supPath,
                                                 IJobSink &sink) {
  TAssScriptPictures pictures(script, fileName, {frame.width, frame.height, 1.0});
  const TColourStandard standard = ColourStandardForHeight(frame.height);
  auto file = std::make_unique<TOutputFile>(supPath, TFileWriteMode::Atomic);
  const int total = static_cast<int>(pictures.StretchCount());
  sink.Progress(0, total);
  std::string stream;
  std::uint16_t compositionNumber = 0;
  struct TPendingClear {
    std::uint32_t ticks = 0;
    TPgsObject window;
  };
  std::optional<TPendingClear> pendingClear;
  const auto ticksOf = [&](std::int64_t ms) {
    const std::int64_t ticks = std::max<std::int64_t>(ms, 0) * kTicksPerMs;
    if (ticks > kLastTick) {
      throw TFormatError("An event is too late for a Blu-ray stream", TErrorPlace::File(fileName),
                         "its time is beyond the stream's clock of 13 hours 15 minutes");
    }
    return static_cast<std::uint32_t>(ticks);
  };
  pictures.ForEachPictureDrawnAhead([&](TAssPicture &&picture, std::size_t done) {
    ThrowIfStopRequested();
    const std::uint32_t start = ticksOf(picture.startMs);
    const std::uint32_t end = ticksOf(picture.endMs);
    if (pendingClear && pendingClear->ticks < start) {
      AppendPgsClearDisplaySet(stream, pendingClear->ticks, compositionNumber++, frame.width, frame.height,
                               pendingClear->window);
    }
    const TQuantisedPicture quantised = QuantisePicture(picture.picture, kPgsColours);
    std::vector<TPgsPaletteEntry> palette;
    palette.reserve(quantised.palette.size());
    for (std::size_t id = 0; id < quantised.palette.size(); ++id) {
      const TQuantisedColour &colour = quantised.palette[id];
      palette.push_back(PgsPaletteEntry(static_cast<std::uint8_t>(id),
                                        ColorFromRGB(colour.red, colour.green, colour.blue), colour.alpha, standard));
    }
    TPgsObject object;
    object.x = picture.left;
    object.y = picture.top;
    object.width = quantised.width;
    object.height = quantised.height;
    object.rle = EncodePgsRle(quantised.indices, quantised.width, quantised.height);
    object.forced = forced;
    AppendPgsShowDisplaySet(stream, start, compositionNumber++, frame.width, frame.height, palette, object);
    file->Write(stream);
    stream.clear();
    pendingClear = TPendingClear{end, {object.x, object.y, object.width, object.height, {}}};
    sink.Progress(static_cast<int>(done), total);
  });
  if (pendingClear) {
    AppendPgsClearDisplaySet(stream, pendingClear->ticks, compositionNumber++, frame.width, frame.height,
                             pendingClear->window);
  }
  file->Write(stream);
  file->Close();
  return file;
}
