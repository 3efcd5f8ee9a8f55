// Reading a film's first video stream through ffprobe, its picture area through ffmpeg's
// cropdetect, and the convert options they stand for.
#include "core/job/VideoProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "core/common/Errors.h"
#include "core/common/FrameSize.h"
#include "core/job/ExternalTools.h"
#include "core/job/JobPlan.h"
#include "core/job/JobRequest.h"
#include "core/render/NameTables.h"
#include "core/subtitle/FrameTime.h"
#include "core/sup/SupWriter.h"

namespace fs = std::filesystem;

namespace {

// The packets whose times tell a constant rate from a variable one.
constexpr int kRatePackets = 240;

// "24000/1001" or "16:9" as two numbers; nothing for "0/0", "N/A" or anything else.
std::optional<std::pair<std::int64_t, std::int64_t>> Ratio(const QString &text) {
  // Splitting at either sign lets one function read rates, clock ticks and aspects. A text with
  // two separators gives three parts and is refused.
  const QStringList parts = text.split(QRegularExpression("[/:]"));
  if (parts.size() != 2) {
    return std::nullopt;
  }
  bool numberOk = false;
  bool denominatorOk = false;
  const qlonglong numerator = parts[0].toLongLong(&numberOk);
  const qlonglong denominator = parts[1].toLongLong(&denominatorOk);
  // Both numbers must be above zero, so callers can divide by either one. An aspect of "0:1"
  // counts as not given as well.
  if (!numberOk || !denominatorOk || numerator <= 0 || denominator <= 0) {
    return std::nullopt;
  }
  return std::pair<std::int64_t, std::int64_t>{numerator, denominator};
}

double RatioValue(const std::pair<std::int64_t, std::int64_t> &ratio) {
  return static_cast<double>(ratio.first) / static_cast<double>(ratio.second);
}

// Why the packets' times say the rate is variable; empty when every frame lasts one frame of
// `rate` (within a tick of the stream's clock and its rounding).
std::string VariableRateReason(const QJsonArray &packets, double rate, double tickSeconds) {
  // Compares each gap between neighbouring packet times with the length of one frame and reports
  // the first that is off. With fewer than two times there is no gap to judge and the rate passes
  // as constant.
  std::vector<double> times;
  for (const QJsonValue &packet : packets) {
    const QJsonValue pts = packet.toObject().value("pts");
    if (pts.isDouble()) {
      times.push_back(pts.toDouble() * tickSeconds);
    }
  }
  // Packets come in decoding order, in which a frame shown later can precede an earlier one; the
  // gaps mean something only in order of showing.
  std::sort(times.begin(), times.end());
  const double frame = 1.0 / rate;
  // A coarse clock rounds the times. At 23.976 fps with 1 ms ticks a frame lasts 41.7 ms and is
  // stored as 41 or 42; 5 percent of it, 2.1 ms, allows that. At 50 fps 5 percent is only 1 ms, so
  // the 1.5 ticks take over.
  const double tolerance = std::max(1.5 * tickSeconds, 0.05 * frame);
  for (std::size_t at = 1; at < times.size(); ++at) {
    const double gap = times[at] - times[at - 1];
    if (std::abs(gap - frame) > tolerance) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "its frames are not evenly spaced (one lasts %.1f ms where a frame at %.3f fps lasts %.1f ms): "
                    "its frame rate is variable",
                    gap * 1000.0, rate, frame * 1000.0);
      return text;
    }
  }
  return {};
}

// The frame-rate list's value (thousandths) of an exact rate; nothing when it is none of them.
std::optional<int> ListRateOf(const TVideoFacts &video) {
  for (const int thousandths : FrameRates()) {
    const TFrameRate listed = TFrameRate::FromThousandths(thousandths);
    const double listedValue = static_cast<double>(listed.Numerator()) / static_cast<double>(listed.Denominator());
    const double value = static_cast<double>(video.rateNumerator) / static_cast<double>(video.rateDenominator);
    // Allows 0.05 percent either way. 23.976 and 24 lie 0.1 percent apart, so a rate matches one
    // of them and not both, while a rate written with slightly different numbers still finds its
    // entry.
    if (std::abs(value - listedValue) <= listedValue * 0.0005) {
      return thousandths;
    }
  }
  return std::nullopt;
}

} // namespace

std::string TVideoFacts::RateText() const {
  return std::to_string(rateNumerator) + "/" + std::to_string(rateDenominator);
}

// Empty while no aspect is set; VideoOptionWords then leaves the aspect out of its summary.
std::string TVideoFacts::AspectText() const {
  return aspectNumerator > 0 ? std::to_string(aspectNumerator) + ":" + std::to_string(aspectDenominator) : "";
}

// Works on ffprobe's answer alone and starts no program; ProbeVideo does the running. Facts it
// returns have a positive size, rate and aspect, which later divisions count on.
TVideoFacts ParseVideoFacts(const std::string &file, const std::string &probeJson) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(probeJson), &error);
  if (document.isNull() || !document.isObject()) {
    throw TFileError(file + ": ffprobe's answer is not JSON: " + error.errorString().toStdString(),
                     TErrorPlace::File(file), "ffprobe's answer is not JSON");
  }
  const QJsonObject root = document.object();
  QJsonObject stream;
  for (const QJsonValue &value : root.value("streams").toArray()) {
    if (value.toObject().value("codec_type").toString() == "video") {
      stream = value.toObject();
      break;
    }
  }
  // A missing number reads as 0 in Qt's JSON classes, so this catches an absent stream, an absent
  // size and a size of zero alike.
  if (stream.isEmpty() || stream.value("width").toInt() <= 0 || stream.value("height").toInt() <= 0) {
    throw TFileError(file + ": it holds no video stream that ffprobe can read", TErrorPlace::File(file),
                     "no video stream");
  }
  TVideoFacts video;
  video.file = file;
  video.width = stream.value("width").toInt();
  video.height = stream.value("height").toInt();
  const auto rate = Ratio(stream.value("r_frame_rate").toString());
  const auto average = Ratio(stream.value("avg_frame_rate").toString());
  // The stream's own rate comes first; the average serves only when that one cannot be read.
  const auto chosen = rate ? rate : average;
  if (!chosen) {
    throw TFileError(file + ": its video stream gives no frame rate", TErrorPlace::File(file), "no frame rate");
  }
  video.rateNumerator = chosen->first;
  video.rateDenominator = chosen->second;
  // One percent leaves room for an average that is slightly off because of the film's ends. A
  // stream rate of 30 with an average of 24 differs by 6, far over the 0.3 allowed.
  if (rate && average && std::abs(RatioValue(*rate) - RatioValue(*average)) > RatioValue(*rate) * 0.01) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "its frames come %.3f times a second on average where its stream's rate is %.3f: its frame rate "
                  "is variable",
                  RatioValue(*average), RatioValue(*rate));
    video.variableRate = text;
  }
  const auto tick = Ratio(stream.value("time_base").toString());
  // The packet times are looked at only when the averages raised no objection, so the first reason
  // found stands. They count ticks and mean nothing without the stream's time base.
  if (video.variableRate.empty() && tick) {
    video.variableRate = VariableRateReason(root.value("packets").toArray(), RatioValue(*chosen), RatioValue(*tick));
  }
  const auto aspect = Ratio(stream.value("display_aspect_ratio").toString());
  if (aspect) {
    video.aspectNumerator = static_cast<int>(aspect->first);
    video.aspectDenominator = static_cast<int>(aspect->second);
  } else {
    // Without a display aspect the pixels are taken as square and the size is reduced: 1920x1080
    // has the divisor 120 and gives 16:9. The size was checked above, so the divisor is at least
    // 1.
    const int divisor = std::gcd(video.width, video.height);
    video.aspectNumerator = video.width / divisor;
    video.aspectDenominator = video.height / divisor;
  }
  // ffprobe writes the duration as text. A missing one becomes 0, and DetectPictureArea then
  // measures at the start of the film.
  video.durationSeconds = root.value("format").toObject().value("duration").toString().toDouble();
  return video;
}

// Checks the file before starting ffprobe, so a mistyped name gets a plain message. The error_code
// forms of the file checks report a failure as "not there" instead of throwing.
TVideoFacts ProbeVideo(const std::string &file) {
  std::error_code error;
  const fs::path path = fs::absolute(file).lexically_normal();
  if (!fs::is_regular_file(path, error)) {
    throw TFileError(file + ": " + (fs::exists(path, error) ? "it is not a regular file" : "there is no such file"),
                     TErrorPlace::File(file), "not a video file");
  }
  // An absolute path: a name starting with "-" is never read as an option.
  const TToolRun run = RunTool(
      "ffprobe", "ffmpeg",
      {"-v", "error", "-of", "json", "-select_streams", "v:0", "-read_intervals", "%+#" + std::to_string(kRatePackets),
       "-show_entries",
       "stream=codec_type,width,height,r_frame_rate,avg_frame_rate,time_base,display_aspect_ratio:format=duration:"
       "packet=pts",
       path.string()},
      file);
  if (run.exitCode != 0) {
    // Only the first line of ffprobe's errors goes into the message; when there is no line break,
    // the whole text is taken.
    std::string reason = run.errors.substr(0, run.errors.find('\n'));
    throw TFileError(file + ": ffprobe cannot read it: " + (reason.empty() ? "it is no film" : reason),
                     TErrorPlace::File(file), "not a video file");
  }
  return ParseVideoFacts(file, run.output);
}

// Measures the picture at five moments and returns the rectangle around all of them, since one
// dark scene alone could make the picture look smaller than it is. A sample that fails is passed
// over, and with none left the full frame is the answer.
TPictureArea DetectPictureArea(const TVideoFacts &video) {
  constexpr int kSamples = 5;
  const std::string path = fs::absolute(video.file).lexically_normal().string();
  // Starts inside out, with left and top at the far edges and right and bottom at 0, so the first
  // measured sample sets all four, and untouched values are recognised after the loop.
  int left = video.width;
  int top = video.height;
  int right = 0;
  int bottom = 0;
  for (int sample = 0; sample < kSamples; ++sample) {
    // The middle of each fifth of the film: for 6000 seconds these are 600, 1800, 3000, 4200 and
    // 5400, which avoids the very start and end.
    const double at = video.durationSeconds > 0 ? video.durationSeconds * (sample + 0.5) / kSamples : 0.0;
    char seek[32];
    std::snprintf(seek, sizeof seek, "%.3f", at);
    // cropdetect reports through ffmpeg's log at the info level, which goes to the error output; a
    // quieter -v would leave nothing to find.
    const TToolRun run = RunTool("ffmpeg", "ffmpeg",
                                 {"-hide_banner", "-nostdin", "-v", "info", "-ss", seek, "-i", path, "-map", "0:v:0",
                                  "-frames:v", "4", "-vf", "cropdetect=limit=24:round=2:reset=0", "-f", "null", "-"},
                                 video.file);
    // The last "crop=W:H:X:Y" of the sample's frames.
    const std::size_t found = run.errors.rfind("crop=");
    if (run.exitCode != 0 || found == std::string::npos) {
      continue;
    }
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    if (std::sscanf(run.errors.c_str() + found, "crop=%d:%d:%d:%d", &width, &height, &x, &y) != 4 || width <= 0 ||
        height <= 0) {
      continue; // a black frame shows no picture to measure
    }
    // Each sample can only widen the area. With crops 1920:800:0:140 and 1920:816:0:132 the top
    // becomes 132 and the bottom 948, a height of 816.
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + width);
    bottom = std::max(bottom, y + height);
  }
  if (right <= left || bottom <= top) {
    return {0, 0, video.width, video.height};
  }
  // Held inside the video's frame, so the bars PlaceInPicture works out from the area are not
  // negative.
  return {std::clamp(left, 0, video.width), std::clamp(top, 0, video.height),
          std::min(right, video.width) - std::max(left, 0), std::min(bottom, video.height) - std::max(top, 0)};
}

// Turns the facts into option words for those options the user left out. A given option wins, with
// a warning when the video says otherwise. words holds what is to be added to the command, while
// taken only feeds the summary line, so an entry can appear there without a word being added.
TVideoChoice VideoOptionWords(const TVideoFacts &video, const TCommandOptions &given) {
  TVideoChoice choice;
  std::vector<std::string> taken;
  const auto take = [&](const std::string &name, const std::string &value, const std::string &shown) {
    choice.words.push_back(name);
    choice.words.push_back(value);
    taken.push_back(name + " " + shown);
  };
  const auto differs = [&](const std::string &name, const std::string &givenValue, const std::string &videoValue) {
    choice.warnings.push_back("option " + name + " " + givenValue + " is taken as given, though the video " +
                              video.file + " has " + videoValue);
  };
  // The frame rate.
  const std::optional<int> listRate = ListRateOf(video);
  char rateText[64];
  std::snprintf(rateText, sizeof rateText, "%.3f fps (%s)",
                static_cast<double>(video.rateNumerator) / static_cast<double>(video.rateDenominator),
                video.RateText().c_str());
  if (given.Has("--fps")) {
    const int fps = given.CheckedNumber("--fps");
    if (!video.variableRate.empty()) {
      differs("--fps", FrameRateText(fps), "no constant frame rate (" + video.variableRate + ")");
    } else if (listRate != fps) {
      differs("--fps", FrameRateText(fps), std::string("the frame rate ") + rateText);
    }
  } else if (!video.variableRate.empty()) {
    // A variable rate has no single value to take, so the user must name the one the subtitles
    // were timed for.
    throw TUsageError("the video " + video.file + " cannot give the frame rate: " + video.variableRate +
                      "; give --fps with the rate the subtitles are timed for");
  } else if (!listRate) {
    std::string rates;
    for (const int rate : FrameRates()) {
      rates += (rates.empty() ? "" : ", ") + FrameRateText(rate);
    }
    throw TUsageError("the video " + video.file + " has the frame rate " + rateText + ", none of " + rates +
                      "; give --fps with one of them");
  } else {
    take("--fps", std::to_string(*listRate), FrameRateText(*listRate));
  }
  // The frame: a Blu-ray resolution, or the DVD frame of a DVD-sized video.
  const std::string format = given.Checked("--format");
  const bool bluRay = format == "sup" || format == "bdn";
  int frameLines = 0;
  if (bluRay) {
    // The height is tried first, and the width only when no frame has that height. The first frame
    // of that width in SupFrames' order is taken.
    std::optional<TSupFrame> frame = SupFrameOfLines(video.height);
    if (!frame) {
      // A frame cropped to its picture (1920x800): the resolution of its width.
      for (const TSupFrame &candidate : SupFrames()) {
        if (candidate.width == video.width) {
          frame = candidate;
          break;
        }
      }
    }
    if (given.Has("--resolution")) {
      frameLines = given.CheckedNumber("--resolution");
      // Warns also when the video matches no frame at all, since the given resolution then has
      // nothing to agree with.
      if (!frame || frame->height != frameLines) {
        differs("--resolution", std::to_string(frameLines),
                "the frame " + std::to_string(video.width) + "x" + std::to_string(video.height));
      }
    } else if (frame) {
      frameLines = frame->height;
      take("--resolution", std::to_string(frame->height), std::to_string(frame->height));
    } else {
      // No --resolution word is added here, only the warning; the number still decides below
      // whether the aspect matters.
      frameLines = kDefaultSupLines;
      choice.warnings.push_back("the video " + video.file + "'s frame " + std::to_string(video.width) + "x" +
                                std::to_string(video.height) + " is no Blu-ray frame; the subtitles are drawn on " +
                                std::to_string(kDefaultSupLines) + " lines");
    }
  } else if (video.height == kPalFrameHeight || video.height == kNtscFrameHeight) {
    // The frame is told by the height alone and has no option of its own, so it travels in
    // dvdFramePal instead of words. A video of another height leaves that field unset.
    choice.dvdFramePal = video.height == kPalFrameHeight;
    frameLines = video.height;
    taken.push_back(std::string(*choice.dvdFramePal ? "the PAL" : "the NTSC") + " frame 720x" +
                    std::to_string(video.height));
  }
  // The display aspect, for the DVD frames whose pixels are not square.
  if (!bluRay || frameLines <= kPalFrameHeight) {
    // The limit of 1.55 lies between 4:3 (1.33) and 16:9 (1.78). Wider films such as 2.35:1 count
    // as 16:9, and 720x576 without a stated aspect, reduced to 5:4 (1.25), counts as 4:3.
    const bool wide =
        video.aspectNumerator > 0 && static_cast<double>(video.aspectNumerator) / video.aspectDenominator > 1.55;
    const std::string aspect = wide ? "16:9" : "4:3";
    if (given.Has("--aspect")) {
      if (given.Checked("--aspect") != aspect) {
        differs("--aspect", given.Checked("--aspect"), "the display aspect " + video.AspectText());
      }
    } else if (wide) {
      take("--aspect", aspect, aspect);
    } else {
      // Mentioned in the summary only; with no word added, Has("--aspect") stays false for later
      // readers.
      taken.push_back("--aspect 4:3");
    }
  }
  char size[64];
  std::snprintf(size, sizeof size, "%dx%d", video.width, video.height);
  choice.taken = std::string("video ") + rateText + ", " + size +
                 (video.AspectText().empty() ? "" : ", " + video.AspectText()) + ": ";
  if (taken.empty()) {
    choice.taken += "nothing taken, every value given";
  }
  for (std::size_t at = 0; at < taken.size(); ++at) {
    choice.taken += (at == 0 ? "" : ", ") + taken[at];
  }
  return choice;
}

// Adds the black bars to the margins so the text lands inside the picture. It reads the request's
// format and frame and changes its rendering, so it must follow ApplyJobOptions, which would
// overwrite the margins. It must run once per request, as a second call adds the bars again.
void PlaceInPicture(const TPictureArea &area, const TVideoFacts &video, TJobRequest &request) {
  if (video.height <= 0 || video.width <= 0) {
    return;
  }
  const TSupFrame frame = TargetFrameOf(request);
  // The margins are held in the pixels of the DVD frame for a Blu-ray one (ScaledRenderSettings
  // scales them to the 576-line PAL frame's share), in the frame's own for a DVD frame.
  const double unitsPerLine = IsBluRayFormat(request.format) ? static_cast<double>(kPalFrameHeight) / frame.height : 1;
  // Margin units per video line. On a 1080-line Blu-ray frame unitsPerLine is 576 / 1080; for a
  // 1080-line video with a bar of 140 lines that adds 140 * 0.533, rounded to 75.
  const double down = frame.height * unitsPerLine / video.height;
  const double across = frame.width * unitsPerLine / video.width;
  const int topBar = area.y;
  const int bottomBar = video.height - area.y - area.height;
  // marginH is a single value for both sides, so the narrower of the two bars is taken. A
  // 1440-wide picture centred in 1920 has 240 on each side, which adds 128 on a 1920x1080 frame.
  const int sideBar = std::min(area.x, video.width - area.x - area.width);
  TRenderSettings &settings = request.render;
  // bottomOffset is the distance from whichever edge the text stands on, so alignments from 7 up
  // take the top bar and those up to 3 the bottom one. For 4 to 6 the vertical margin stays as it
  // was.
  if (settings.alignment >= 7) {
    settings.bottomOffset += static_cast<int>(std::lround(topBar * down));
  } else if (settings.alignment <= 3) {
    settings.bottomOffset += static_cast<int>(std::lround(bottomBar * down));
  }
  settings.marginH += static_cast<int>(std::lround(sideBar * across));
}

// Looks in the folder for a video with the subtitle's name and returns the first one found, or an
// empty text. A file that cannot be examined counts as absent, because the error_code form does
// not throw.
std::string PairedVideo(const std::string &subtitleFile, const std::string &folder) {
  static const std::vector<std::string> kVideoExtensions = {".mkv", ".mp4",  ".m4v", ".mov",  ".avi", ".webm",
                                                            ".ts",  ".m2ts", ".mpg", ".mpeg", ".vob", ".wmv"};
  // film.en.srt: film.en, then film.
  fs::path stem = fs::path(subtitleFile).stem();
  std::vector<std::string> bases = {stem.string()};
  if (!stem.extension().empty()) {
    bases.push_back(stem.stem().string());
  }
  std::error_code error;
  // The longer name goes through all extensions before the shorter one is tried, so film.en.wmv is
  // preferred to film.mkv for film.en.srt. Within one name the order of the list decides.
  for (const std::string &base : bases) {
    for (const std::string &extension : kVideoExtensions) {
      const fs::path candidate = fs::path(folder) / (base + extension);
      if (fs::is_regular_file(candidate, error)) {
        return candidate.lexically_normal().string();
      }
    }
  }
  return {};
}
