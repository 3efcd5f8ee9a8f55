// An ASS/SSA script drawn by libass on a target frame: the pictures of its timeline, each one
// what is on screen over a stretch of time, in full colour.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "core/subtitle/AssTrack.h"

struct ass_renderer;

// The target frame of a script's pictures: its size in pixels and the shape of one pixel
// (width / height: 1 for Blu-ray frames, 16/15 or 64/45 for a PAL DVD frame shown 4:3 or 16:9).
struct TAssFrame {
  int width = 1920;
  int height = 1080;
  double pixelAspect = 1.0;
};

// The pixel aspect of a DVD frame of `height` lines (576 or 480) shown at 4:3 or 16:9.
double DvdPixelAspect(int height, bool widescreen);

// What is on screen from startMs to endMs (milliseconds of the script's clock): the picture
// (QImage::Format_RGBA8888, not premultiplied) and its top-left corner on the frame.
struct TAssPicture {
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
  int left = 0;
  int top = 0;
  QImage picture;
};

// What libass gave for one time, copied out of its own buffers (which the next rendering
// reuses) and cut to the frame: each image's coverage with its colour (0xRRGGBBTT, TT the
// transparency), bottom first, and the rectangle around them all.
struct TAssImage {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::uint32_t colour = 0;
  std::vector<std::uint8_t> coverage; // width x height, row by row
};
struct TAssImages {
  int left = 0;
  int top = 0;
  int right = 0;  // past the last column
  int bottom = 0; // past the last row
  std::vector<TAssImage> images;
  bool Empty() const { return right <= left || bottom <= top; }
};

// The images laid over each other into one picture over their own rectangle (safe on any
// thread: it reads nothing but the images).
TAssPicture ComposeAssImages(const TAssImages &images);

// One stretch of the script's timeline: from startMs to endMs the same images are on screen.
struct TAssStretch {
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
  TAssImages images;
  std::size_t cutsWalked = 0; // how many of the StretchCount() stretches lie before its end
};

class TAssScriptPictures {
public:
  // Reads the script (UTF-8) with libass, its moving effects in their fully shown state
  // (StillEffects.h). fileName names the file in errors. Throws TFormatError when libass cannot
  // read it.
  TAssScriptPictures(const std::string &script, const std::string &fileName, const TAssFrame &frame);
  ~TAssScriptPictures();
  TAssScriptPictures(const TAssScriptPictures &) = delete;
  TAssScriptPictures &operator=(const TAssScriptPictures &) = delete;

  // The events as libass reads them (the document's entries), their texts as written.
  const std::vector<TAssEvent> &Events() const { return m_events; }
  // How many stretches the timeline is cut into at most (one per start or end of an event).
  std::size_t StretchCount() const { return m_cuts.empty() ? 0 : m_cuts.size() - 1; }
  // The next stretch with something on screen, in time order, false at the end: the time is cut
  // at every start and end of an event, and stretches whose picture libass reports unchanged are
  // joined into one. libass lays out events that meet by what it drew before, so the stretches
  // are drawn one after the other, as a player draws them.
  bool NextStretch(TAssStretch &stretch);
  // Back to the first stretch, with libass started afresh (nothing kept of an earlier walk).
  void Restart();
  // Every picture of the timeline in time order (NextStretch, composed). `done` counts the
  // stretches walked so far.
  void ForEachPicture(const std::function<void(TAssPicture &&picture, std::size_t done)> &use);
  // The picture on screen at timeMs (empty when nothing is).
  TAssPicture PictureAt(std::int64_t timeMs);

private:
  TAssImages Render(std::int64_t timeMs, int *change);
  void Start();

  std::string m_script;
  std::string m_fileName;
  TAssFrame m_frame;
  std::unique_ptr<TAssTrack> m_track;
  ass_renderer *m_renderer = nullptr;
  std::vector<TAssEvent> m_events;
  std::vector<std::int64_t> m_cuts; // every start and end, sorted, each once
  std::size_t m_nextCut = 0;
  bool m_lastWasEmpty = true;
  bool m_pending = false;
  TAssStretch m_pendingStretch;
  bool m_walked = false; // libass has drawn something since it was started
};
