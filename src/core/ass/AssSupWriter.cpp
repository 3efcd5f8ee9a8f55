// ASS/SSA scripts to a Blu-ray presentation graphics stream.
#include "core/ass/AssSupWriter.h"

#include <algorithm>
#include <cstdio>

#include "core/ass/AssPictures.h"
#include "core/ass/PictureQuantiser.h"
#include "core/common/Errors.h"
#include "core/common/StopRequest.h"
#include "core/sup/PgsPalette.h"
#include "core/sup/PgsSegments.h"
#include "core/sup/PgsTimeline.h"

namespace {

// A millisecond is 90 ticks of the 90 kHz clock.
constexpr std::int64_t kTicksPerMs = 90;
// The stream's 32-bit clock: about 13 hours 15 minutes.
constexpr std::int64_t kLastTick = 0xFFFFFFFFLL;

// "H:MM:SS.mmm --> H:MM:SS.mmm" of a stretch of the script's clock.
std::string MsTimesText(std::int64_t startMs, std::int64_t endMs) {
  const auto text = [](std::int64_t ms) {
    char out[40];
    std::snprintf(out, sizeof out, "%lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                  static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return std::string(out);
  };
  return text(std::max<std::int64_t>(startMs, 0)) + " --> " + text(std::max<std::int64_t>(endMs, 0));
}

} // namespace

std::unique_ptr<TOutputFile> WriteSupOfAssScript(const std::string &script, const std::string &fileName,
                                                 const TSupFrame &frame, bool forced, const std::string &supPath,
                                                 IJobSink &sink, std::vector<TJobMessage> &warnings) {
  TAssScriptPictures pictures(script, fileName, {frame.width, frame.height, 1.0});
  const TColourStandard standard = ColourStandardForHeight(frame.height);
  auto file = std::make_unique<TOutputFile>(supPath, TFileWriteMode::Atomic);
  const int total = static_cast<int>(pictures.StretchCount());
  sink.Progress(0, total);
  std::string stream;
  TPgsTimeline timeline(frame.width, frame.height);
  int pictureNumber = 0;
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
    const TQuantisedPicture quantised = QuantisePicture(picture.picture, kPgsPaletteColours);
    const std::vector<TPgsPaletteEntry> palette = PgsPaletteOfColours(quantised.palette, standard);
    TPgsObject object;
    object.x = picture.left;
    object.y = picture.top;
    object.width = quantised.width;
    object.height = quantised.height;
    object.rle = EncodePgsRle(quantised.indices, quantised.width, quantised.height);
    object.forced = forced;
    std::vector<TPgsObject> objects;
    objects.push_back(std::move(object));
    timeline.Show(stream, start, end, std::move(objects), palette, fileName, ++pictureNumber,
                  MsTimesText(picture.startMs, picture.endMs));
    file->Write(stream);
    stream.clear();
    sink.Progress(static_cast<int>(done), total);
  });
  timeline.Finish(stream);
  if (const std::string late = PgsLateShowsWarning(fileName, timeline.LateShows()); !late.empty()) {
    warnings.push_back({late, {}});
  }
  file->Write(stream);
  file->Close();
  return file;
}
