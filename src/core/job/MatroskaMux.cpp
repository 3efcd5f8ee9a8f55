// Muxing the results into a copy of the film through mkvmerge.
#include "core/job/MatroskaMux.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/common/Errors.h"
#include "core/common/ScratchNames.h"
#include "core/job/ExternalTools.h"

namespace fs = std::filesystem;

namespace {

// mkvmerge's lines that start with the word given ("Warning:", "Error:").
std::vector<std::string> LinesStartingWith(const std::string &output, const std::string &word) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    // find gives npos when the last line has no newline; the min turns that into the text's size,
    // so the last line is still read and start then passes the end and stops the loop.
    const std::size_t end = std::min(output.find('\n', start), output.size());
    const std::string line = output.substr(start, end - start);
    if (line.rfind(word, 0) == 0) {
      // The word and the one character after it are cut off: "Error: no space" gives "no space". A
      // line that is the word alone gives an empty string, since there is no further character to
      // skip.
      lines.push_back(line.substr(word.size() + (line.size() > word.size() ? 1 : 0)));
    }
    start = end + 1;
  }
  return lines;
}

// Removes the scratch file unless it was renamed into place.
class TScratchFile {
public:
  explicit TScratchFile(std::string path) : m_path(std::move(path)) {}
  ~TScratchFile() {
    // The error_code overload keeps remove from throwing out of a destructor, which may run while
    // a TFileError is already on its way. A file that was not made yet is no error either.
    if (!m_committed) {
      std::error_code ignored;
      fs::remove(m_path, ignored);
    }
  }
  // A copy would remove the same path a second time, perhaps while the other object still needs
  // it.
  TScratchFile(const TScratchFile &) = delete;
  TScratchFile &operator=(const TScratchFile &) = delete;
  const std::string &Path() const { return m_path; }
  // To be called only after the rename has succeeded; before that the destructor has to clean up.
  void Committed() { m_committed = true; }

private:
  std::string m_path;
  bool m_committed = false;
};

} // namespace

std::string MatroskaLanguage(const std::string &lang) {
  // "und" is the ISO 639-2 code for undetermined; any other text goes through unchanged and
  // unchecked.
  return lang.empty() || lang == "--" ? "und" : lang;
}

std::vector<std::string> MuxIntoMatroska(const TMuxRequest &request) {
  const fs::path video = fs::absolute(request.video).lexically_normal();
  const fs::path out = fs::absolute(request.out).lexically_normal();
  std::error_code error;
  // equivalent compares the files themselves, not the paths, so a link to the video is caught too.
  // It needs both files to exist, hence exists is asked first.
  if (fs::exists(out, error) && fs::equivalent(out, video, error)) {
    throw TFileError(request.out + ": it is the video itself, which is never changed; name another file to mux into",
                     TErrorPlace::File(request.out), "the video itself");
  }
  if (fs::is_directory(out, error)) {
    throw TFileError(request.out + ": it is a folder; name the Matroska file to write", TErrorPlace::File(request.out),
                     "a folder");
  }
  if (!fs::is_directory(out.parent_path(), error)) {
    throw TFileError("Cannot write " + request.out + ": its folder " + out.parent_path().string() + " is not there",
                     TErrorPlace::File(request.out), "no such folder");
  }
  // Made before mkvmerge runs, so that every throw from here on removes a half-written file.
  TScratchFile scratch(ScratchPathFor(out.string()));
  std::vector<std::string> words = {"--output", scratch.Path(), video.string()};
  for (std::size_t id = 0; id < request.tracks.size(); ++id) {
    const TMuxTrack &track = request.tracks[id];
    // mkvmerge's per-track options read ID:VALUE and apply to the input file named after them.
    // They must therefore stand between the video and the subtitle file; the second stream's
    // language is "1:en", for example.
    const std::string at = std::to_string(id) + ":";
    words.insert(words.end(),
                 {"--language", at + MatroskaLanguage(track.lang), "--forced-display-flag",
                  at + (track.forced ? "1" : "0"), "--default-track-flag", at + (track.isDefault ? "1" : "0")});
    if (!track.name.empty()) {
      words.insert(words.end(), {"--track-name", at + track.name});
    }
  }
  words.push_back(fs::absolute(request.subtitles).lexically_normal().string());
  const TToolRun run = RunTool("mkvmerge", "mkvtoolnix", words, request.out);
  // mkvmerge ends with 0 when done, 1 when done with warnings, 2 when it failed.
  if (run.exitCode != 0 && run.exitCode != 1) {
    std::vector<std::string> errors = LinesStartingWith(run.output, "Error:");
    const std::string reason =
        errors.empty() ? "mkvmerge ended with status " + std::to_string(run.exitCode) : errors.front();
    throw TFileError("Cannot mux into " + request.out + ": " + reason, TErrorPlace::File(request.out), reason);
  }
  // The scratch path lies beside out, so this is a rename within one folder and out never shows a
  // partly written film.
  if (std::rename(scratch.Path().c_str(), out.c_str()) != 0) {
    throw TFileError("Cannot put " + request.out + " in place: " + std::strerror(errno), TErrorPlace::File(request.out),
                     std::strerror(errno));
  }
  scratch.Committed();
  return LinesStartingWith(run.output, "Warning:");
}
