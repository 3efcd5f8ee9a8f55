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
