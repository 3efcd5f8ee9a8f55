// What a film's first video stream says about the subtitles made for it: its frame rate, frame
// size and display aspect (read by ffprobe), and where its picture lies between black bars
// (ffmpeg's crop detection), turned into the convert options they stand for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/job/CommandOptions.h"

// The first video stream of a film.
struct TVideoFacts {
  std::string file;
  int width = 0;
  int height = 0;
  std::int64_t rateNumerator = 0; // the stream's frame rate, exact (24000/1001)
  std::int64_t rateDenominator = 1;
  std::string variableRate; // why the rate is not constant; empty when it is
  int aspectNumerator = 0;  // the display aspect (16:9); 0 when the stream gives none
  int aspectDenominator = 0;
  double durationSeconds = 0;
  std::string RateText() const;   // "24000/1001"
  std::string AspectText() const; // "16:9", or "" when none
};

// Reads ffprobe's JSON (-of json -show_streams -show_format -show_packets of the first video
// stream) about `file`; TFileError naming the file when it holds no video stream.
TVideoFacts ParseVideoFacts(const std::string &file, const std::string &probeJson);

// Runs ffprobe on the film (the file one word of its own) and reads its first video stream;
// TFileError naming the file and the reason (not a regular file, no video stream, ffprobe
// missing, naming the package ffmpeg).
TVideoFacts ProbeVideo(const std::string &file);

// The film's picture inside its frame, in the video's pixels.
struct TPictureArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Where the picture lies, from ffmpeg's cropdetect on a few frames sampled across the film: the
// smallest area holding every sample's picture; the whole frame when the samples find no bars.
TPictureArea DetectPictureArea(const TVideoFacts &video);

// What the video gives to a conversion: the option words it stands for, none of them given by the
// user, and what was said about them.
struct TVideoChoice {
  std::vector<std::string> words;    // "--fps 23976", "--resolution 1080", "--aspect 16:9"
  std::optional<bool> dvdFramePal;   // the DVD frame the video's size names, when it names one
  std::vector<std::string> warnings; // a value the user gave that differs from the video's
  std::string taken;                 // "23.976 frames a second (24000/1001), 1920x1080, 16:9: --fps 23.976 ..."
};

// The options the video stands for, each one the user gave left as given (a warning when the
// video says otherwise). TUsageError when the video's rate is variable or none of the frame-rate
// list and --fps is not given.
TVideoChoice VideoOptionWords(const TVideoFacts &video, const TCommandOptions &given);

struct TJobRequest;

// Moves the request's margins so that they are measured from the picture's edges instead of the
// frame's: the bar below the picture (above it for --align 7-9) added to the vertical margin, the
// bar beside it to the side margin, each scaled from the video's pixels to the frame drawn on.
void PlaceInPicture(const TPictureArea &area, const TVideoFacts &video, TJobRequest &request);

// The video of the same base name as a subtitle file in `folder`, its language code left aside
// (film.en.srt, film.srt: film.mkv, film.mp4...); empty when none is there.
std::string PairedVideo(const std::string &subtitleFile, const std::string &folder);
