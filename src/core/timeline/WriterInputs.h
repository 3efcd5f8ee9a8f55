// What a writer is given besides its timeline and colours: the Blu-ray frame and look, the
// looks' colours, and the small sink through which it reports while it runs.
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "core/colour/ColourConversions.h"
#include "core/common/MessageSink.h"

struct TSubtitlePicture; // core/render/SubtitleRenderer.h

// Every line count the Blu-ray stream may be drawn at, with its frame's width.
struct TSupFrame {
  int width = 1920;
  int height = 1080;
};

// How a Blu-ray stream's pictures are drawn: anti-aliased in up to 220 colours with transparency,
// or in the four colours of the DVD look.
enum class TSupLook { Smooth, FourColours };

// The colours of the shadow and of the box, and how opaque the box is.
struct TLookColours {
  std::optional<TColor> shadow; // the outline colour when none is chosen
  TColor box = ColorFromRGB(0, 0, 0);
  int boxOpacity = 100; // per cent
};

// The DVD contrast (0 to 15) of a box `opacity` per cent opaque, rounded to the nearest step.
inline int BoxContrast(int opacity) {
  return (std::clamp(opacity, 0, 100) * 15 + 50) / 100;
}

// What the job reports while it runs. Called on the job's own thread, in entry order.
class IJobSink {
public:
  virtual ~IJobSink() = default;
  // `done` of `total` entries are written.
  virtual void Progress(int done, int total) = 0;
  // The picture just drawn for an entry, with its place on the frame.
  virtual void PictureDrawn(const TSubtitlePicture &) {}
};

// A message the job leaves for its front end: the designed text and, for the command line, where
// it points and why.
struct TJobMessage {
  std::string text;
  TMessageDetail detail;
};

