// ASS/SSA scripts to a VobSub pair: a palette for the file, four colours and contrasts per sub-picture.
#include "core/ass/AssVobSubWriter.h"

#include <cstdio>
#include <memory>
#include <mutex>

extern "C" {
#include <libimagequant.h>
}

#include "core/ass/AssPictures.h"
#include "core/ass/PictureQuantiser.h"
#include "core/common/Errors.h"
#include "core/common/StopRequest.h"

namespace {

// A sub-picture shows four colours: the clear background and three inks.
constexpr int kSubpictureColours = 4;

std::uint32_t RgbOf(const TQuantisedColour &colour) {
  return (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
}

// The palette entry nearest to the colour (squared distance in RGB).
std::uint8_t NearestEntry(const TRgbPalette &palette, std::uint32_t rgb) {
  std::uint8_t best = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    long distance = 0;
    for (const int shift : {16, 8, 0}) {
      const long d = static_cast<long>((palette[i] >> shift) & 255) - static_cast<long>((rgb >> shift) & 255);
      distance += d * d;
    }
    if (bestDistance < 0 || distance < bestDistance) {
      best = static_cast<std::uint8_t>(i);
      bestDistance = distance;
    }
  }
  return best;
}

// Milliseconds as h:mm:ss.mmm.
std::string MsText(std::int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
  return text;
}

// Alpha 0..255 as a DVD contrast 0..15, rounded.
std::uint8_t ContrastOf(std::uint8_t alpha) {
  return static_cast<std::uint8_t>((alpha * 15 + 127) / 255);
}

} // namespace

TRgbPalette ChooseFilePalette(const std::vector<std::uint32_t> &colours, const std::vector<unsigned> &weights) {
  TRgbPalette palette{};
  if (colours.empty()) {
    return palette;
  }
  struct TLiqFree {
    void operator()(liq_attr *attr) const { liq_attr_destroy(attr); }
    void operator()(liq_histogram *histogram) const { liq_histogram_destroy(histogram); }
    void operator()(liq_result *result) const { liq_result_destroy(result); }
  };
  const std::unique_ptr<liq_attr, TLiqFree> attr(liq_attr_create());
  liq_set_max_colors(attr.get(), static_cast<int>(palette.size()));
  const std::unique_ptr<liq_histogram, TLiqFree> histogram(liq_histogram_create(attr.get()));
  std::vector<liq_histogram_entry> entries;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const liq_color colour{static_cast<unsigned char>(colours[i] >> 16), static_cast<unsigned char>(colours[i] >> 8),
                           static_cast<unsigned char>(colours[i]), 255};
    entries.push_back({colour, std::max(weights[i], 1u)});
  }
  liq_result *rawResult = nullptr;
  if (liq_histogram_add_colors(histogram.get(), attr.get(), entries.data(), static_cast<int>(entries.size()), 0) !=
          LIQ_OK ||
      liq_histogram_quantize(histogram.get(), attr.get(), &rawResult) != LIQ_OK) {
    throw TQuillcraftError("libimagequant could not choose the 16 colours of the VobSub index");
  }
  const std::unique_ptr<liq_result, TLiqFree> result(rawResult);
  const liq_palette *chosen = liq_get_palette(result.get());
  for (unsigned i = 0; i < chosen->count && i < palette.size(); ++i) {
    palette[i] =
        (std::uint32_t{chosen->entries[i].r} << 16) | (std::uint32_t{chosen->entries[i].g} << 8) | chosen->entries[i].b;
  }
  // Unused entries repeat the first colour, so that no sub-picture is ever mapped to them by chance.
  for (unsigned i = chosen->count; i < palette.size(); ++i) {
    palette[i] = palette[0];
  }
  return palette;
}

TAssDvdPlan PlanAssDvdPictures(const std::string &script, const std::string &fileName, const TAssFrame &frame) {
  TAssDvdPlan plan;
  std::vector<std::uint32_t> colours;
  std::vector<unsigned> weights;
  std::vector<std::vector<TQuantisedColour>> pictureColours;
  {
    TAssScriptPictures pictures(script, fileName, frame);
    pictures.ForEachPicture([&](TAssPicture &&picture, std::size_t) {
      ThrowIfStopRequested();
      const TQuantisedPicture quantised = QuantisePicture(picture.picture, kSubpictureColours);
      std::vector<unsigned> counts(quantised.palette.size(), 0);
      for (const std::uint8_t index : quantised.indices) {
        ++counts[index];
      }
      for (std::size_t i = 1; i < quantised.palette.size(); ++i) {
        colours.push_back(RgbOf(quantised.palette[i]));
        weights.push_back(counts[i] * quantised.palette[i].alpha / 255);
      }
      TAssDvdPicture place;
      place.startMs = picture.startMs;
      place.endMs = picture.endMs;
      place.area = {picture.left, picture.top, picture.left + quantised.width - 1, picture.top + quantised.height - 1};
      plan.pictures.push_back(place);
      pictureColours.push_back(quantised.palette);
    });
  }
  plan.palette = ChooseFilePalette(colours, weights);
  for (std::size_t i = 0; i < plan.pictures.size(); ++i) {
    for (std::size_t c = 1; c < pictureColours[i].size() && c < 4; ++c) {
      plan.pictures[i].color[c] = NearestEntry(plan.palette, RgbOf(pictureColours[i][c]));
      plan.pictures[i].contrast[c] = ContrastOf(pictureColours[i][c].alpha);
    }
  }
  return plan;
}

TIndexedPicture AssDvdPicture(TAssScriptPictures &pictures, const TAssDvdPicture &place) {
  const TAssPicture picture = pictures.PictureAt(place.startMs);
  const TQuantisedPicture quantised = QuantisePicture(picture.picture, kSubpictureColours);
  TIndexedPicture indexed;
  indexed.width = quantised.width;
  indexed.height = quantised.height;
  indexed.pixels = quantised.indices;
  return indexed;
}

TPendingVobSub WriteVobSubOfAssScript(const std::string &script, const std::string &fileName, int frameHeight,
                                      bool widescreen, const std::string &langCode, bool forced,
                                      const std::string &idxPath, IJobSink &sink, std::vector<TJobMessage> &warnings) {
  const TAssFrame frame{720, frameHeight, DvdPixelAspect(frameHeight, widescreen)};
  const TAssDvdPlan plan = PlanAssDvdPictures(script, fileName, frame);
  const TRgbPalette &palette = plan.palette;
  TVobSubTrack track;
  track.name = fileName;
  track.langCode = langCode;
  track.script.tvType = frameHeight == 576 ? TTvType::Pal : TTvType::Ntsc;
  for (std::size_t i = 0; i < plan.pictures.size(); ++i) {
    const TAssDvdPicture &place = plan.pictures[i];
    TSonEntry entry;
    entry.lineNumber = static_cast<int>(i) + 1;
    entry.number = std::to_string(i + 1);
    entry.startMs = place.startMs;
    entry.endMs = place.endMs;
    entry.pictureName = "picture " + std::to_string(i + 1);
    entry.area = place.area;
    entry.forced = forced;
    entry.color = place.color;
    entry.contrast = place.contrast;
    track.script.entries.push_back(entry);
  }
  // Second pass: each picture drawn again when the encoder asks for it (libass draws one at a
  // time; the quantising and coding run on every core).
  auto renderer = std::make_shared<TAssScriptPictures>(script, fileName, frame);
  auto rendererLock = std::make_shared<std::mutex>();
  track.pictures = [renderer, rendererLock](const TSonEntry &entry, std::size_t) {
    TSourcedPicture sourced;
    sourced.fromFile = false;
    sourced.name = entry.pictureName;
    const std::lock_guard<std::mutex> hold(*rendererLock);
    TAssDvdPicture place;
    place.startMs = entry.startMs;
    sourced.picture = AssDvdPicture(*renderer, place);
    return sourced;
  };
  track.nameEntry = [fileName](const TSonEntry &entry) {
    return fileName + ": the picture from " + MsText(entry.startMs) + " to " + MsText(entry.endMs);
  };
  const int total = static_cast<int>(plan.pictures.size());
  int done = 0;
  sink.Progress(0, total);
  return PrepareVobSubOfTracks(
      {track}, palette, idxPath, frameHeight,
      [&warnings](const std::string &warning) {
        warnings.push_back({warning, {}});
      },
      [&](std::size_t, std::size_t) { sink.Progress(++done, total); });
}
