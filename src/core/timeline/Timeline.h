// A timeline of placed pictures: what every input becomes before a writer encodes it. A text's
// plan and a script drawn by libass are both walked as one, so that every writer serves both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "core/common/OrderedWork.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/FrameTime.h"

// What a drawn picture holds; a writer reduces its colours by this, never by the input's format.
enum class TPictureKind {
  Keys,   // Format_Indexed8 of the four key indices (BmpWriter.h), what they show in `inks`
  Shades, // Format_Indexed8 of SmoothShades() ids (SmoothPicture.h)
  Colour, // Format_RGBA8888, not premultiplied, in the colours to be shown
};

// How a writer asks for a picture: one picture on the DVD frame, or the windows of a Blu-ray
// display set anti-aliased or in four colours.
enum class TDrawLook { Dvd, Smooth, FourColours };

// One window of a drawn item: its place on the frame and its picture.
struct TTimelinePart {
  TDisplayRect place;
  TPictureKind kind = TPictureKind::Keys;
  QImage picture;
  TPictureInks inks; // Keys only
};

// One picture of the timeline: shown from startFrame to endFrame (frames at the timeline's rate).
struct TTimelineItem {
  std::size_t index = 0; // its place in the timeline, from 0
  std::int64_t startFrame = 0;
  std::int64_t endFrame = 0;
  // Where the picture lies on the frame, around every part.
  TDisplayRect place;
  // The picture's own number in its track, which names its files: the entry's for a text's entry
  // alone, else the picture's place in the track (from 1).
  int number = 0;
  // The entries shown, in their file's numbering; empty when `number` is the one entry shown.
  std::vector<int> shown;
  // How far the walk is once this item is written, out of the timeline's SizeHint().
  std::size_t progress = 0;
};

// "entry 4", "entries 4 and 9", "entries 4, 9, 12 and 20 more".
std::string EntryNumbersText(const std::vector<int> &numbers);
// "entry 4 (times)" or "entries 4 and 5 (times)" of an item, for messages.
std::string TimelineItemName(const TTimelineItem &item, const TFrameRate &rate);

// How one item is drawn; called on any thread, once or more.
class TItemDrawing {
public:
  virtual ~TItemDrawing() = default;
  // The item's windows in the look: one, or two for a Blu-ray picture whose parts lie apart.
  virtual std::vector<TTimelinePart> Draw(TDrawLook look) const = 0;
};

// Everything a writer learns of one track besides its colours.
class TTimeline {
public:
  virtual ~TTimeline() = default;
  const std::string &FileName() const { return m_fileName; }
  const std::string &Lang() const { return m_lang; }
  // The clock of the items' frames: the job's frame rate for a text, milliseconds for a script.
  const TFrameRate &Rate() const { return m_rate; }
  bool Forced() const { return m_forced; }
  // The number of items, or the most there can be when they are found while walking (progress).
  virtual std::size_t SizeHint() const = 0;
  // The items when they are known before anything is drawn (a text's plan), else null; such a
  // timeline also draws by index on any thread.
  virtual const std::vector<TTimelineItem> *KnownItems() const { return nullptr; }
  virtual std::unique_ptr<const TItemDrawing> DrawingOf(std::size_t index) const;
  // The next item in time order and its drawing, nothing at the end; called on one thread at a
  // time. Starts from the first item again after Rewind().
  virtual std::optional<std::pair<TTimelineItem, std::unique_ptr<const TItemDrawing>>> Next() = 0;
  virtual void Rewind() = 0;
  // How many items to hand to a worker at once while walking (a text's pictures are small).
  virtual std::size_t ItemsPerHandOver() const { return 1; }

protected:
  TTimeline(std::string fileName, std::string lang, TFrameRate rate, bool forced)
      : m_fileName(std::move(fileName)), m_lang(std::move(lang)), m_rate(rate), m_forced(forced) {}

private:
  std::string m_fileName;
  std::string m_lang;
  TFrameRate m_rate;
  bool m_forced;
};

// Walks the timeline from its start: each item drawn in the look and turned by code() into what
// the writer keeps on every core, then handed to write() on the calling thread in time order.
template <typename TCoded>
void WalkTimeline(TTimeline &timeline, TDrawLook look,
                  const std::function<TCoded(const TTimelineItem &, std::vector<TTimelinePart> &&)> &code,
                  const std::function<void(const TTimelineItem &, TCoded &&)> &write) {
  struct TDrawn {
    std::vector<std::pair<TTimelineItem, std::unique_ptr<const TItemDrawing>>> items;
  };
  struct TCodedGroup {
    std::vector<std::pair<TTimelineItem, TCoded>> items;
  };
  timeline.Rewind();
  const std::size_t group = std::max<std::size_t>(timeline.ItemsPerHandOver(), 1);
  RunInOrderProduced<TDrawn, TCodedGroup>(
      [&]() -> std::optional<TDrawn> {
        TDrawn drawn;
        while (drawn.items.size() < group) {
          auto next = timeline.Next();
          if (!next) {
            break;
          }
          drawn.items.push_back(std::move(*next));
        }
        if (drawn.items.empty()) {
          return std::nullopt;
        }
        return drawn;
      },
      [&](TDrawn &&drawn) {
        TCodedGroup coded;
        for (auto &[item, drawing] : drawn.items) {
          TCoded one = code(item, drawing->Draw(look));
          coded.items.emplace_back(std::move(item), std::move(one));
        }
        return coded;
      },
      [&](std::size_t, TCodedGroup &&coded) {
        for (auto &[item, one] : coded.items) {
          write(item, std::move(one));
        }
      });
}

// The picture a front end shows for an item just written (a picture in the colours it is shown
// in) at its place on the frame.
TSubtitlePicture ShownPicture(QImage picture, const TDisplayRect &place);
