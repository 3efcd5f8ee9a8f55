// A script as libass reads it: the one parse of an ASS/SSA script, whose events make the
// document's entries and whose track the drawing renders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ass_library;
struct ass_track;

// One Dialogue event as libass holds it: its number among the events (from 1, in file order),
// its times in milliseconds and its text as written.
struct TAssEvent {
  int number = 0;
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
  std::string text;
};

class TAssTrack {
public:
  // The script (UTF-8) read by libass; null when libass takes nothing of it as a script.
  static std::unique_ptr<TAssTrack> Read(const std::string &script);
  ~TAssTrack();
  TAssTrack(const TAssTrack &) = delete;
  TAssTrack &operator=(const TAssTrack &) = delete;

  std::vector<TAssEvent> Events() const;
  ass_library *Library() const { return m_library; }
  ass_track *Track() const { return m_track; }

private:
  TAssTrack() = default;
  ass_library *m_library = nullptr;
  ass_track *m_track = nullptr;
};

// The characters an event shows, as UTF-8: its text without the {...} override blocks, without
// the vector drawings of \p1 and up, with \N and \n as line breaks and \h as a hard space.
std::string EventShownText(std::string_view text);

// Why libass reads nothing of a text, for messages.
inline constexpr const char *kAssUnreadableReason =
    "libass cannot read it as a script (it needs a ScriptType line or a [V4+ Styles] or [V4 Styles] section)";
