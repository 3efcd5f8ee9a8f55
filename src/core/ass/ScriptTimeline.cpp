// The timeline of a script: libass's stretches as items, each naming the events it shows.
#include "core/ass/ScriptTimeline.h"

#include <algorithm>

namespace {

class TScriptDrawing : public TItemDrawing {
public:
  explicit TScriptDrawing(TAssImages images) : m_images(std::move(images)) {}
  // A script is drawn in its own colours and places whatever the look: one full-colour window.
  std::vector<TTimelinePart> Draw(TDrawLook) const override {
    TAssPicture composed = ComposeAssImages(m_images);
    TTimelinePart part;
    part.kind = TPictureKind::Colour;
    part.place = {composed.left, composed.top, composed.left + composed.picture.width() - 1,
                  composed.top + composed.picture.height() - 1};
    part.picture = std::move(composed.picture);
    return {std::move(part)};
  }

private:
  TAssImages m_images;
};

} // namespace

TScriptTimeline::TScriptTimeline(const std::string &script, const std::string &fileName, const std::string &lang,
                                 const TAssFrame &frame, bool forced)
    : TTimeline(fileName, lang, TFrameRate::Milliseconds(), forced), m_pictures(script, fileName, frame) {
  const std::vector<TAssEvent> &events = m_pictures.Events();
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].endMs > events[i].startMs) {
      m_byStart.push_back(i);
    }
  }
  std::stable_sort(m_byStart.begin(), m_byStart.end(),
                   [&events](std::size_t a, std::size_t b) { return events[a].startMs < events[b].startMs; });
}

void TScriptTimeline::Rewind() {
  m_pictures.Restart();
  m_nextStarting = 0;
  m_onScreen.clear();
  m_items = 0;
}

std::optional<std::pair<TTimelineItem, std::unique_ptr<const TItemDrawing>>> TScriptTimeline::Next() {
  TAssStretch stretch;
  if (!m_pictures.NextStretch(stretch)) {
    return std::nullopt;
  }
  const std::vector<TAssEvent> &events = m_pictures.Events();
  // The events on screen during the stretch: those started before its end and not ended by its
  // start. Stretches come in time order, so each event joins and leaves the list once.
  while (m_nextStarting < m_byStart.size() && events[m_byStart[m_nextStarting]].startMs < stretch.endMs) {
    m_onScreen.push_back(m_byStart[m_nextStarting++]);
  }
  std::erase_if(m_onScreen, [&](std::size_t i) { return events[i].endMs <= stretch.startMs; });
  TTimelineItem item;
  item.index = m_items++;
  item.startFrame = stretch.startMs;
  item.endFrame = stretch.endMs;
  item.place = {stretch.images.left, stretch.images.top, stretch.images.right - 1, stretch.images.bottom - 1};
  for (const std::size_t i : m_onScreen) {
    item.shown.push_back(events[i].number);
  }
  std::sort(item.shown.begin(), item.shown.end());
  // Pictures are named by their place in the timeline (an event may be in several), messages by
  // the events shown.
  item.number = static_cast<int>(item.index) + 1;
  item.progress = stretch.cutsWalked;
  return std::make_pair(std::move(item),
                        std::unique_ptr<const TItemDrawing>(new TScriptDrawing(std::move(stretch.images))));
}
