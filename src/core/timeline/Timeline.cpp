// The timeline's names for messages and the pictures it shows while a writer works.
#include "core/timeline/Timeline.h"

#include <algorithm>
#include <stdexcept>

// Puts timeline entries into words for messages and packs a drawn picture with its place for
// display. An item's name joins its entry list to its times, using the item's own number when no
// shown entries are listed. Drawing by index throws here unless a subclass overrides it.
std::string EntryNumbersText(const std::vector<int> &numbers) {
  // Up to three entries are named; the rest are counted.
  constexpr std::size_t kNamed = 3;
  const std::size_t named = std::min(numbers.size(), kNamed);
  std::string text = numbers.size() == 1 ? "entry " : "entries ";
  for (std::size_t i = 0; i < named; ++i) {
    // Past three numbers no named one counts as last, so commas stay between them and the "more"
    // count supplies the "and".
    const bool last = i + 1 == named && numbers.size() <= kNamed;
    text += (i == 0 ? "" : last ? " and " : ", ") + std::to_string(numbers[i]);
  }
  if (numbers.size() > kNamed) {
    text += " and " + std::to_string(numbers.size() - kNamed) + " more";
  }
  return text;
}

std::string TimelineItemName(const TTimelineItem &item, const TFrameRate &rate) {
  return EntryNumbersText(item.shown.empty() ? std::vector<int>{item.number} : item.shown) + " (" +
         EntryTimesText(item.startFrame, item.endFrame, rate) + ")";
}

std::unique_ptr<const TItemDrawing> TTimeline::DrawingOf(std::size_t) const {
  throw std::logic_error("this timeline's items are found only by walking it");
}

TSubtitlePicture ShownPicture(QImage picture, const TDisplayRect &place) {
  TSubtitlePicture shown;
  shown.picture = std::move(picture);
  shown.displayRect = place;
  shown.layout.displayRect = place;
  // The size is read from shown.picture because picture has already been moved from.
  shown.layout.pictureWidth = shown.picture.width();
  shown.layout.pictureHeight = shown.picture.height();
  return shown;
}
