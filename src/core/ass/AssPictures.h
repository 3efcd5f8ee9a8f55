// An ASS/SSA script drawn by libass on a target frame: the pictures of its timeline, each one
// what is on screen over a stretch of time, in full colour.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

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

class TAssScriptPictures {
public:
  // Reads the script (UTF-8) for libass, its moving effects in their fully shown state
  // (StillEffects.h). fileName names the file in errors. Throws TFormatError when libass cannot
  // read it.
  TAssScriptPictures(const std::string &script, const std::string &fileName, const TAssFrame &frame);
  ~TAssScriptPictures();
  TAssScriptPictures(const TAssScriptPictures &) = delete;
  TAssScriptPictures &operator=(const TAssScriptPictures &) = delete;

  // How many stretches the timeline is cut into at most (one per start or end of an event).
  std::size_t StretchCount() const { return m_cuts.empty() ? 0 : m_cuts.size() - 1; }
  // Every picture of the timeline in time order: the time is cut at every start and end of an
  // event; stretches whose picture libass reports unchanged are joined into one; stretches with
  // nothing on screen give none. `done` counts the stretches drawn so far.
  void ForEachPicture(const std::function<void(TAssPicture &&picture, std::size_t done)> &use);
  // ForEachPicture with libass drawing on a thread of its own, a few pictures ahead, while `use`
  // runs on the calling thread; an exception of either side ends both and is thrown here.
  void ForEachPictureDrawnAhead(const std::function<void(TAssPicture &&picture, std::size_t done)> &use);
  // The picture on screen at timeMs (empty when nothing is).
  TAssPicture PictureAt(std::int64_t timeMs);

private:
  TAssPicture Draw(std::int64_t timeMs, int *change);

  struct TLibass;
  std::unique_ptr<TLibass> m_libass;
  TAssFrame m_frame;
  std::vector<std::int64_t> m_cuts; // every start and end, sorted, each once
  // The picture being composed, premultiplied, 4 channels a pixel; kept from one picture to the
  // next so that its memory is not asked for again each time.
  std::vector<std::uint32_t> m_composite;
};
