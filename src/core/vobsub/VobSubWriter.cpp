// The VobSub writer: a timeline's items as in-memory scripts, their pictures drawn on every core.
#include "core/vobsub/VobSubWriter.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/colour/ColourModel.h"
#include "core/vobsub/SonWriter.h"
#include "core/render/BmpWriter.h"
#include "core/vobsub/JobOutputFile.h"
#include "core/vobsub/DvdColourPictures.h"
#include "core/vobsub/SpfPalette.h"

namespace {

// Streams after the first get scripts and pictures of their own names.
std::string TrackScriptName(std::size_t stream) {
  return stream == 0 ? "CONVERTED.SON" : "TRACK" + std::to_string(stream + 1) + ".SON";
}
std::string TrackPictureStem(std::size_t stream) {
  return stream == 0 ? std::string(kSonPictureStem) : "Track" + std::to_string(stream + 1) + "_";
}

// One item of a timeline as the converter's script entry.
TSonEntry SonEntryOf(const TTimelineItem &item, const TTimeline &timeline, const std::string &pictureStem,
                     const TDisplayRect &place, const std::array<std::uint8_t, 4> &color,
                     const std::array<std::uint8_t, 4> &contrast) {
  TSonEntry sonEntry;
  sonEntry.number = SonEntryNumber(item.number);
  sonEntry.startMs = FrameToVobSubMs(item.startFrame, timeline.Rate());
  sonEntry.endMs = FrameToVobSubMs(item.endFrame, timeline.Rate());
  sonEntry.pictureName = SonPictureName(item.number, pictureStem);
  sonEntry.area = {place.left, place.top, place.right, place.bottom};
  sonEntry.color = color;
  sonEntry.contrast = contrast;
  sonEntry.forced = timeline.Forced();
  return sonEntry;
}

// "HH:MM:SS:FF" of a time of the timeline as the son script counts it: in frames at the job's
// rate (a script's milliseconds turned into the nearest frame first).
std::string SonTimecodeOf(std::int64_t frame, const TTimeline &timeline, const TFrameRate &jobRate) {
  const double fps = jobRate.ListFps();
  const double frames = timeline.Rate().IsMilliseconds() ? static_cast<double>(FrameOfMs(frame, jobRate))
                                                         : static_cast<double>(frame);
  return VobSubTimecodeText(VobSubTimecodeOf(frames, fps));
}

// A track as the job folder keeps it: the son script, and the pictures as the converter reads them.
class TKeptTrack {
public:
  TKeptTrack(const std::string &folder, std::size_t stream, int frameHeight, bool forced)
      : m_script(folder + "/" + TrackScriptName(stream), frameHeight == kPalFrameHeight, forced,
                 TrackPictureStem(stream)) {}
  void Append(const TTimelineItem &item, const TTimeline &timeline, const TFrameRate &jobRate,
              const TDisplayRect &place, const std::array<std::uint8_t, 4> &color,
              const std::array<std::uint8_t, 4> &contrast) {
    m_script.AppendEntry(item.number, place.left, place.top, place.right, place.bottom,
                         SonTimecodeOf(item.startFrame, timeline, jobRate),
                         SonTimecodeOf(item.endFrame, timeline, jobRate), color, contrast);
  }
  void Close() { m_script.Close(); }

private:
  TSonScriptWriter m_script;
};

// The converter's picture of four indices (0..3) as the BMP the job folder keeps.
QImage KeyPictureOf(const TIndexedPicture &indexed) {
  QImage picture(indexed.width, indexed.height, QImage::Format_Indexed8);
  picture.setColorTable(KeyColourTable());
  for (int y = 0; y < indexed.height; ++y) {
    std::copy_n(indexed.pixels.begin() + static_cast<std::ptrdiff_t>(y) * indexed.width, indexed.width,
                picture.scanLine(y));
  }
  return picture;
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

TPendingVobSub WriteVobSubOfTimelines(const std::vector<TTimeline *> &timelines, const IColourChoice &colours,
                                      const TVobSubPairOptions &options, IJobSink &sink,
                                      std::vector<TJobMessage> &warnings) {
  const bool hasBox = options.keyInks.IndexOf(TInk::Box) >= 0;
  const TColor fourth = hasBox ? options.looks.box : kSpfUnusedColour;
  const TSonInks sonInks = SonInksOf(options.keyInks, BoxContrast(options.looks.boxOpacity));
  TRgbPalette palette = DecodeSpfPalette(
      SpfPaletteBytes(colours.TextColor(), colours.AntialiasColor(), colours.OutlineColor(), fourth), "palette");
  const bool keep = !options.keptFolder.empty();
  // Full-colour tracks are drawn first, once, and kept in four colours until the index's colours
  // are chosen from them all; the key pictures of text are drawn while the pair is encoded.
  bool anyKeys = false;
  std::size_t total = 0;
  for (TTimeline *timeline : timelines) {
    const bool keys = timeline->KnownItems() != nullptr;
    anyKeys = anyKeys || keys;
    total += (keys ? 1 : 2) * timeline->SizeHint();
  }
  int done = 0;
  int totalSteps = static_cast<int>(total);
  sink.Progress(0, totalSteps);
  std::vector<std::vector<TDvdColourPicture>> reduced(timelines.size());
  std::vector<std::vector<TDvdColourPicture> *> colourTracks;
  for (std::size_t index = 0; index < timelines.size(); ++index) {
    if (timelines[index]->KnownItems() != nullptr) {
      continue;
    }
    std::size_t walked = 0;
    reduced[index] = ReduceDvdColourPictures(*timelines[index], [&](const TDvdColourPicture &picture) {
      done += static_cast<int>(picture.item.progress - walked);
      walked = picture.item.progress;
      sink.Progress(done, totalSteps);
      sink.PictureDrawn(ShownPicture(picture.Shown(), picture.place));
    });
    done += static_cast<int>(timelines[index]->SizeHint() - walked);
    colourTracks.push_back(&reduced[index]);
  }
  if (!colourTracks.empty()) {
    // Text keeps the first four entries for its inks.
    ChooseDvdColours(colourTracks, palette, anyKeys ? 4 : 0);
    // What is left: every sub-picture of every track encoded, now that their number is known.
    totalSteps = done;
    for (std::size_t index = 0; index < timelines.size(); ++index) {
      totalSteps += static_cast<int>(timelines[index]->KnownItems() != nullptr ? timelines[index]->SizeHint()
                                                                               : reduced[index].size());
    }
    sink.Progress(done, totalSteps);
  }
  if (keep) {
    std::string bytes(kSpfFileSize, '\0');
    for (std::size_t entry = 0; entry < palette.size(); ++entry) {
      bytes[kSpfEntrySize * entry + 0] = static_cast<char>(palette[entry] >> 16);
      bytes[kSpfEntrySize * entry + 1] = static_cast<char>(palette[entry] >> 8);
      bytes[kSpfEntrySize * entry + 2] = static_cast<char>(palette[entry]);
    }
    TJobOutputFile spf(options.keptFolder + "/CONVERTED.SPF");
    spf.Write(bytes);
    spf.Close();
  }
  // Each entry's picture waits in its slot from its drawing until the sink has seen it.
  std::vector<std::vector<std::optional<TSubtitlePicture>>> drawn(timelines.size());
  std::vector<TVobSubTrack> tracks;
  for (std::size_t index = 0; index < timelines.size(); ++index) {
    const TTimeline &timeline = *timelines[index];
    const std::string stem = TrackPictureStem(index);
    std::optional<TKeptTrack> kept;
    if (keep) {
      kept.emplace(options.keptFolder, index, options.frameHeight, timeline.Forced());
    }
    TVobSubTrack track;
    track.name = timeline.FileName();
    track.langCode = timeline.Lang();
    track.script.tvType = options.frameHeight == kPalFrameHeight ? TTvType::Pal : TTvType::Ntsc;
    // The items in the script's order, for naming them in messages.
    auto items = std::make_shared<std::vector<TTimelineItem>>();
    if (const std::vector<TTimelineItem> *known = timeline.KnownItems()) {
      drawn[index].resize(known->size());
      *items = *known;
      for (const TTimelineItem &item : *known) {
        track.script.entries.push_back(SonEntryOf(item, timeline, stem, item.place, sonInks.color, sonInks.contrast));
        if (kept) {
          kept->Append(item, timeline, options.jobRate, item.place, sonInks.color, sonInks.contrast);
        }
      }
      std::vector<std::optional<TSubtitlePicture>> &pictureSlots = drawn[index];
      const TTimeline *source = &timeline;
      track.pictures = [source, &pictureSlots, &options, keep](const TSonEntry &sonEntry, std::size_t entryIndex) {
        std::vector<TTimelinePart> parts = source->DrawingOf(entryIndex)->Draw(TDrawLook::Dvd);
        TTimelinePart &part = parts.front();
        TSourcedPicture sourced;
        sourced.fromFile = false;
        sourced.name = keep ? options.keptFolder + "/" + sonEntry.pictureName : sonEntry.pictureName;
        if (keep) {
          WriteBmp8(part.picture, sourced.name, TFileWriteMode::Direct);
        }
        sourced.picture = IndexedPictureOf(part.picture);
        TSubtitlePicture shown = ShownPicture(std::move(part.picture), part.place);
        shown.inks = part.inks;
        pictureSlots[entryIndex] = std::move(shown);
        return sourced;
      };
    } else {
      const std::vector<TDvdColourPicture> &pictures = reduced[index];
      for (const TDvdColourPicture &picture : pictures) {
        items->push_back(picture.item);
        track.script.entries.push_back(
            SonEntryOf(picture.item, timeline, stem, picture.place, picture.color, picture.contrast));
        if (kept) {
          kept->Append(picture.item, timeline, options.jobRate, picture.place, picture.color, picture.contrast);
        }
      }
      track.pictures = [&pictures, &options, keep](const TSonEntry &sonEntry, std::size_t entryIndex) {
        TSourcedPicture sourced;
        sourced.fromFile = false;
        sourced.name = keep ? options.keptFolder + "/" + sonEntry.pictureName : sonEntry.pictureName;
        sourced.picture = pictures.at(entryIndex).Unpacked();
        if (keep) {
          WriteBmp8(KeyPictureOf(sourced.picture), sourced.name, TFileWriteMode::Direct);
        }
        return sourced;
      };
    }
    if (kept) {
      kept->Close();
    }
    const std::string fileName = timeline.FileName();
    const TFrameRate rate = timeline.Rate();
    track.nameEntry = [items, fileName, rate, &tracks, index](const TSonEntry &sonEntry) {
      const auto at = static_cast<std::size_t>(&sonEntry - tracks[index].script.entries.data());
      return fileName + ": " + TimelineItemName(items->at(at), rate);
    };
    tracks.push_back(std::move(track));
  }
  const TTrackEntryWrittenCallback written = [&](std::size_t track, std::size_t entryIndex) {
    sink.Progress(++done, totalSteps);
    if (entryIndex < drawn[track].size()) {
      std::optional<TSubtitlePicture> &picture = drawn[track][entryIndex];
      if (picture) {
        sink.PictureDrawn(*picture);
        picture.reset();
      }
    }
  };
  return PrepareVobSubOfTracks(
      tracks, palette, options.idxPath, options.frameHeight,
      [&warnings](const std::string &warning) {
        warnings.push_back({warning, {}});
      },
      written, colourTracks.empty() ? options.finishIndex : std::function<std::string(std::string)>());
}
