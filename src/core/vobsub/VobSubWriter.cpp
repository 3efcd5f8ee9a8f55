// The VobSub writer: the plan's entries as in-memory scripts, their pictures drawn on every core.
#include "core/vobsub/VobSubWriter.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/colour/ColourModel.h"
#include "core/job/SonWriter.h"
#include "core/render/BmpWriter.h"
#include "core/vobsub/SpfPalette.h"

namespace {

// The colour indices of a key-colour picture, row by row.
TIndexedPicture IndexedPictureOf(const QImage &picture) {
  TIndexedPicture indexed;
  indexed.width = picture.width();
  indexed.height = picture.height();
  // Row by row onto the end: the rows are copied once, without clearing the room first.
  indexed.pixels.reserve(static_cast<std::size_t>(indexed.width) * static_cast<std::size_t>(indexed.height));
  for (int y = 0; y < indexed.height; ++y) {
    const uchar *row = picture.constScanLine(y);
    indexed.pixels.insert(indexed.pixels.end(), row, row + indexed.width);
  }
  return indexed;
}

// Streams after the first get scripts and pictures of their own names.
std::string TrackScriptName(std::size_t stream) {
  return stream == 0 ? "CONVERTED.SON" : "TRACK" + std::to_string(stream + 1) + ".SON";
}
std::string TrackPictureStem(std::size_t stream) {
  return stream == 0 ? std::string(kSonPictureStem) : "Track" + std::to_string(stream + 1) + "_";
}

// One planned entry as the converter's script entry.
TSonEntry SonEntryOf(const TPlannedEntry &entry, const TJobPlan &plan, const std::string &pictureStem,
                     const TSonInks &inks) {
  TSonEntry sonEntry;
  sonEntry.number = SonEntryNumber(entry.number);
  sonEntry.startMs = FrameToVobSubMs(entry.startFrame, plan.frameRate);
  sonEntry.endMs = FrameToVobSubMs(entry.endFrame, plan.frameRate);
  sonEntry.pictureName = SonPictureName(entry.number, pictureStem);
  sonEntry.area = {entry.place.left, entry.place.top, entry.place.right, entry.place.bottom};
  sonEntry.color = inks.color;
  sonEntry.contrast = inks.contrast;
  sonEntry.forced = plan.forced;
  return sonEntry;
}

// The track's son script as the job folder keeps it.
void WriteKeptScript(const std::string &path, const TJobPlan &plan, const TTrackPlan &track,
                     const std::string &pictureStem, const TSonInks &inks) {
  TSonScriptWriter script(path, plan.frameHeight == kPalFrameHeight, plan.forced, pictureStem);
  const double fps = plan.frameRate.ListFps();
  for (const TPlannedEntry &entry : track.entries) {
    const TDisplayRect &place = entry.place;
    script.AppendEntry(entry.number, place.left, place.top, place.right, place.bottom,
                       VobSubTimecodeText(VobSubTimecodeOf(static_cast<double>(entry.startFrame), fps)),
                       VobSubTimecodeText(VobSubTimecodeOf(static_cast<double>(entry.endFrame), fps)), inks.color,
                       inks.contrast);
  }
  script.Close();
}

// The inks of the plan's pictures: every picture of a conversion draws its box the same way.
TPictureInks InksOfPlan(const TJobPlan &plan) {
  for (const TTrackPlan &track : plan.tracks) {
    for (const TPlannedEntry &entry : track.entries) {
      return InksOfBox(PlannedSettings(entry).box);
    }
  }
  return {};
}

} // namespace

TSonInks SonInksOf(const TPictureInks &inks, int boxContrast) {
  TSonInks son;
  for (std::size_t index = 0; index < 4; ++index) {
    switch (inks.of[index]) {
    case TInk::Text:
      son.color[index] = 0;
      son.contrast[index] = 15;
      break;
    case TInk::Antialias:
      son.color[index] = 1;
      son.contrast[index] = 15;
      break;
    case TInk::Outline:
      son.color[index] = 2;
      son.contrast[index] = 15;
      break;
    case TInk::Box:
      son.color[index] = 3;
      son.contrast[index] = static_cast<std::uint8_t>(boxContrast);
      break;
    case TInk::Clear:
      son.color[index] = 3;
      son.contrast[index] = 0;
      break;
    }
  }
  return son;
}

TPendingVobSub WriteVobSubOfPlan(const TJobPlan &plan, const IColourChoice &colours, const TVobSubPairOptions &options,
                                 IJobSink &sink, std::vector<TJobMessage> &warnings) {
  const TPictureInks inks = InksOfPlan(plan);
  const bool hasBox = inks.IndexOf(TInk::Box) >= 0;
  const TColor fourth = hasBox ? plan.looks.box : kSpfUnusedColour;
  const TSonInks sonInks = SonInksOf(inks, BoxContrast(plan.looks.boxOpacity));
  const std::string paletteBytes =
      SpfPaletteBytes(colours.TextColor(), colours.AntialiasColor(), colours.OutlineColor(), fourth);
  const bool keep = !options.keptFolder.empty();
  if (keep) {
    WriteSpfPalette(options.keptFolder + "/CONVERTED.SPF", colours.TextColor(), colours.AntialiasColor(),
                    colours.OutlineColor(), fourth);
  }
  // Each entry's picture waits in its slot from its drawing until the sink has seen it.
  std::vector<std::vector<std::optional<TSubtitlePicture>>> drawn(plan.tracks.size());
  std::vector<TVobSubTrack> tracks;
  for (std::size_t index = 0; index < plan.tracks.size(); ++index) {
    const TTrackPlan &trackPlan = plan.tracks[index];
    const std::string stem = TrackPictureStem(index);
    if (keep) {
      WriteKeptScript(options.keptFolder + "/" + TrackScriptName(index), plan, trackPlan, stem, sonInks);
    }
    drawn[index].resize(trackPlan.entries.size());
    TVobSubTrack track;
    track.name = trackPlan.fileName;
    track.langCode = trackPlan.lang;
    track.script.tvType = plan.frameHeight == kPalFrameHeight ? TTvType::Pal : TTvType::Ntsc;
    for (const TPlannedEntry &entry : trackPlan.entries) {
      track.script.entries.push_back(SonEntryOf(entry, plan, stem, sonInks));
    }
    std::vector<std::optional<TSubtitlePicture>> &pictureSlots = drawn[index];
    track.pictures = [&trackPlan, &pictureSlots, &options, keep](const TSonEntry &sonEntry, std::size_t entryIndex) {
      TSubtitlePicture picture = DrawPlannedEntry(trackPlan.entries.at(entryIndex));
      TSourcedPicture sourced;
      sourced.fromFile = false;
      sourced.name = keep ? options.keptFolder + "/" + sonEntry.pictureName : sonEntry.pictureName;
      if (keep) {
        WriteBmp8(picture.picture, sourced.name, TFileWriteMode::Direct);
      }
      sourced.picture = IndexedPictureOf(picture.picture);
      pictureSlots[entryIndex] = std::move(picture);
      return sourced;
    };
    track.nameEntry = [&trackPlan, &plan, &tracks, index](const TSonEntry &sonEntry) {
      const TPlannedEntry &entry =
          trackPlan.entries.at(static_cast<std::size_t>(&sonEntry - tracks[index].script.entries.data()));
      return trackPlan.fileName + ": " + PlannedEntryName(entry, plan.frameRate);
    };
    tracks.push_back(std::move(track));
  }
  const int total = static_cast<int>(plan.EntryCount());
  int done = 0;
  sink.Progress(0, total);
  const TTrackEntryWrittenCallback written = [&](std::size_t track, std::size_t entryIndex) {
    sink.Progress(++done, total);
    std::optional<TSubtitlePicture> &picture = drawn[track][entryIndex];
    if (picture) {
      sink.PictureDrawn(*picture);
      picture.reset();
    }
  };
  return PrepareVobSubOfTracks(
      tracks, DecodeSpfPalette(paletteBytes, "palette"), options.idxPath, plan.frameHeight,
      [&warnings](const std::string &warning) {
        warnings.push_back({warning, {}});
      },
      written, options.finishIndex);
}
