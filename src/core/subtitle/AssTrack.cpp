// Reading a script with libass, quietly: what matters reaches the user through our messages.
#include "core/subtitle/AssTrack.h"

#include <cstdarg>

extern "C" {
#include <ass/ass.h>
}

namespace {

void QuietMessages(int, const char *, va_list, void *) {}

} // namespace

std::unique_ptr<TAssTrack> TAssTrack::Read(const std::string &script) {
  std::unique_ptr<TAssTrack> read(new TAssTrack());
  read->m_library = ass_library_init();
  if (read->m_library == nullptr) {
    return nullptr;
  }
  ass_set_message_cb(read->m_library, QuietMessages, nullptr);
  // Fonts of the script's [Fonts] section are used from memory; none is written anywhere.
  ass_set_extract_fonts(read->m_library, 1);
  std::string text = script; // libass reads from a buffer it may change
  read->m_track = ass_read_memory(read->m_library, text.data(), text.size(), nullptr);
  if (read->m_track == nullptr) {
    return nullptr;
  }
  return read;
}

TAssTrack::~TAssTrack() {
  if (m_track != nullptr) {
    ass_free_track(m_track);
  }
  if (m_library != nullptr) {
    ass_library_done(m_library);
  }
}

std::vector<TAssEvent> TAssTrack::Events() const {
  std::vector<TAssEvent> events;
  events.reserve(static_cast<std::size_t>(m_track->n_events));
  for (int i = 0; i < m_track->n_events; ++i) {
    const ASS_Event &event = m_track->events[i];
    TAssEvent read;
    read.number = i + 1;
    read.startMs = event.Start;
    read.endMs = event.Start + event.Duration;
    read.text = event.Text != nullptr ? event.Text : "";
    events.push_back(std::move(read));
  }
  return events;
}

std::string EventShownText(std::string_view text) {
  std::string shown;
  bool drawing = false; // inside \p1 (or higher): the text is a vector drawing's commands
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '{') {
      const std::size_t close = text.find('}', at);
      if (close == std::string_view::npos) {
        break; // an open block hides the rest, as libass reads it
      }
      const std::string_view block = text.substr(at + 1, close - at - 1);
      for (std::size_t p = block.find("\\p"); p != std::string_view::npos; p = block.find("\\p", p + 2)) {
        if (p + 2 < block.size() && block[p + 2] >= '0' && block[p + 2] <= '9') {
          drawing = block[p + 2] != '0';
        }
      }
      at = close;
      continue;
    }
    if (c == '\\' && at + 1 < text.size() && (text[at + 1] == 'N' || text[at + 1] == 'n' || text[at + 1] == 'h')) {
      shown += text[at + 1] == 'h' ? "\xC2\xA0" : "\n";
      ++at;
      continue;
    }
    if (!drawing) {
      shown += c;
    }
  }
  return shown;
}
