// A conversion's results put into a copy of the film: a Matroska file holding every track of
// the video and the subtitle tracks, made by mkvmerge.
#pragma once

#include <string>
#include <vector>

// One subtitle track as the Matroska file labels it.
struct TMuxTrack {
  std::string lang;    // two letters, or "--" for undetermined
  std::string name;    // empty: none
  bool forced = false; // shown also by players that show forced subtitles only
  bool isDefault = false;
};

struct TMuxRequest {
  std::string video;             // the film, never changed
  std::string out;               // the Matroska file to write
  std::string subtitles;         // BASE.idx (its BASE.sub beside it) or BASE.sup
  std::vector<TMuxTrack> tracks; // the subtitle file's streams in order
};

// The language as mkvmerge takes it: "und" for undetermined.
std::string MatroskaLanguage(const std::string &lang);

// Writes out under a private name beside it with mkvmerge (run without a shell) and renames it
// into place when mkvmerge is done; what mkvmerge warned about comes back. TFileError naming the
// file and the reason: mkvmerge missing (naming the package mkvtoolnix) or failing, out the same
// file as the video or a folder, the rename failing. Nothing is left at out on failure.
std::vector<std::string> MuxIntoMatroska(const TMuxRequest &request);
