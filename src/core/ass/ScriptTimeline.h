// An ASS/SSA script as a timeline: libass draws its stretches one after the other, and each
// stretch's images are laid over each other on whatever core draws the item.
#pragma once

#include <memory>
#include <string>

#include "core/ass/AssPictures.h"
#include "core/timeline/Timeline.h"

class TScriptTimeline : public TTimeline {
public:
  // The script (UTF-8) on the frame, timed on the millisecond clock. Throws TFormatError naming
  // fileName when libass cannot read it.
  TScriptTimeline(const std::string &script, const std::string &fileName, const std::string &lang,
                  const TAssFrame &frame, bool forced);

  // The events as libass reads them, for the rules the job applies to every input.
  const std::vector<TAssEvent> &Events() const { return m_pictures.Events(); }
  std::size_t SizeHint() const override { return m_pictures.StretchCount(); }
  std::optional<std::pair<TTimelineItem, std::unique_ptr<const TItemDrawing>>> Next() override;
  void Rewind() override;

private:
  TAssScriptPictures m_pictures;
  // The events by start, and those on screen at the last stretch's start (indices into Events()).
  std::vector<std::size_t> m_byStart;
  std::size_t m_nextStarting = 0;
  std::vector<std::size_t> m_onScreen;
  std::size_t m_items = 0;
};
