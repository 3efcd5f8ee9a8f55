// The pictures of an ASS/SSA script drawn by libass, cut where the picture changes.
#include "core/ass/AssPictures.h"

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

extern "C" {
#include <ass/ass.h>
}

#include "core/ass/StillEffects.h"
#include "core/common/Errors.h"

// Draws a script through libass and hands out cropped pictures with their times. The constructor
// loads the script, stills its events and collects in m_cuts the times where one starts or ends.
// Draw composes the picture of one moment; ForEachPicture walks the stretches between cuts and
// joins unchanged neighbours, and ForEachPictureDrawnAhead runs that walk on a second thread. The
// renderer, the track and the m_composite buffer are shared by these draws, so one object must not
// draw on two threads at once.
struct TAssScriptPictures::TLibass {
  ASS_Library *library = nullptr;
  ASS_Renderer *renderer = nullptr;
  ASS_Track *track = nullptr;
  ~TLibass() {
    // The track and renderer belong to the library and must go before it. The null tests matter
    // when the constructor throws halfway, since this destructor still runs then.
    if (track != nullptr) {
      ass_free_track(track);
    }
    if (renderer != nullptr) {
      ass_renderer_done(renderer);
    }
    if (library != nullptr) {
      ass_library_done(library);
    }
  }
};

namespace {

// libass's notes on fonts and tags go nowhere: what matters reaches the user through our errors.
void QuietMessages(int, const char *, va_list, void *) {}

// A copy libass may free with free().
char *LibcCopy(const std::string &text) {
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (copy == nullptr) {
    throw std::bad_alloc();
  }
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

} // namespace

double DvdPixelAspect(int height, bool widescreen) {
  const double display = widescreen ? 16.0 / 9.0 : 4.0 / 3.0;
  // The width is taken as 720. For 576 lines at 4:3 this is 1.333 / 1.25, about 1.067; for 480
  // lines at 16:9 it is 1.778 / 1.5, about 1.185.
  return display / (720.0 / height);
}

TAssScriptPictures::TAssScriptPictures(const std::string &script, const std::string &fileName, const TAssFrame &frame)
    : m_libass(std::make_unique<TLibass>()), m_frame(frame) {
  // Throws on every call, so the code after each null test below can rely on the pointer.
  const auto fail = [&](const std::string &reason) {
    throw TFormatError("Cannot draw the ASS/SSA script", TErrorPlace::File(fileName), reason);
  };
  m_libass->library = ass_library_init();
  if (m_libass->library == nullptr) {
    fail("libass could not start");
  }
  ass_set_message_cb(m_libass->library, QuietMessages, nullptr);
  // Fonts of the script's [Fonts] section are used from memory; none is written anywhere.
  ass_set_extract_fonts(m_libass->library, 1);
  m_libass->renderer = ass_renderer_init(m_libass->library);
  if (m_libass->renderer == nullptr) {
    fail("libass could not start its renderer");
  }
  ass_set_frame_size(m_libass->renderer, frame.width, frame.height);
  ass_set_storage_size(m_libass->renderer, frame.width, frame.height);
  // libass widens every glyph by the factor given; drawn straight into the frame's own pixels,
  // which the player widens by pixelAspect, glyphs must be narrowed by as much.
  ass_set_pixel_aspect(m_libass->renderer, 1.0 / frame.pixelAspect);
  ass_set_fonts(m_libass->renderer, nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
  // ass_read_memory takes a writable buffer, hence the copy of the const script.
  std::string text = script;
  m_libass->track = ass_read_memory(m_libass->library, text.data(), text.size(), nullptr);
  if (m_libass->track == nullptr) {
    fail("libass cannot read it as a script (it needs a ScriptType line or a [V4+ Styles] or [V4 Styles] section)");
  }
  ASS_Track &track = *m_libass->track;
  for (int i = 0; i < track.n_events; ++i) {
    ASS_Event &event = track.events[i];
    if (event.Text != nullptr) {
      // The copy is made before the old text is freed: if it throws, the event still owns valid
      // text, which is freed with the track.
      char *still = LibcCopy(StillEventText(event.Text));
      std::free(event.Text);
      event.Text = still;
    }
    // Banner and scroll effects move the whole event: it is drawn where it stands.
    if (event.Effect != nullptr && event.Effect[0] != '\0') {
      // Emptied in place, so the pointer stays the one libass allocated and will free.
      event.Effect[0] = '\0';
    }
    // An event without a positive duration is never on screen and adds no cuts. Events at
    // 1000-3000 and 2000-4000 ms give the cuts 1000, 2000, 3000 and 4000, which bound three
    // stretches.
    if (event.Duration > 0) {
      m_cuts.push_back(event.Start);
      m_cuts.push_back(event.Start + event.Duration);
    }
  }
  // unique removes neighbours only, so the sort must come first. A time left in twice would make a
  // stretch of zero length.
  std::sort(m_cuts.begin(), m_cuts.end());
  m_cuts.erase(std::unique(m_cuts.begin(), m_cuts.end()), m_cuts.end());
}

// Defined here because unique_ptr needs the complete TLibass to delete it.
TAssScriptPictures::~TAssScriptPictures() = default;

TAssPicture TAssScriptPictures::Draw(std::int64_t timeMs, int *change) {
  TAssPicture drawn;
  ASS_Image *images = ass_render_frame(m_libass->renderer, m_libass->track, timeMs, change);
  // The box starts inside out, so the first visible image sets all four sides. If nothing lies
  // within the frame it stays that way and a null picture is returned.
  int left = m_frame.width;
  int top = m_frame.height;
  int right = 0;
  int bottom = 0;
  for (const ASS_Image *image = images; image != nullptr; image = image->next) {
    if (image->w <= 0 || image->h <= 0) {
      continue;
    }
    left = std::min(left, std::max(image->dst_x, 0));
    top = std::min(top, std::max(image->dst_y, 0));
    right = std::max(right, std::min(image->dst_x + image->w, m_frame.width));
    bottom = std::max(bottom, std::min(image->dst_y + image->h, m_frame.height));
  }
  if (right <= left || bottom <= top) {
    return drawn;
  }
  const int width = right - left;
  const int height = bottom - top;
  // Composed premultiplied, each image over the ones before it (libass lists them bottom first).
  std::vector<std::uint32_t> &premultiplied = m_composite;
  premultiplied.assign(static_cast<std::size_t>(width) * 4 * height, 0);
  for (const ASS_Image *image = images; image != nullptr; image = image->next) {
    const std::uint32_t colour = image->color;
    const std::uint32_t red = colour >> 24;
    const std::uint32_t green = (colour >> 16) & 255;
    const std::uint32_t blue = (colour >> 8) & 255;
    // The low byte of a libass colour is transparency, 0 being opaque, so it is turned round.
    const std::uint32_t opacity = 255 - (colour & 255);
    // Starts at the first row inside the box: an image at dst_y -5 with top 0 begins at its row 5.
    // The columns are clipped likewise.
    for (int y = std::max(0, top - image->dst_y); y < image->h && image->dst_y + y < bottom; ++y) {
      const unsigned char *coverage = image->bitmap + static_cast<std::ptrdiff_t>(y) * image->stride;
      std::uint32_t *row = premultiplied.data() + (static_cast<std::size_t>(image->dst_y + y - top) * width) * 4;
      for (int x = std::max(0, left - image->dst_x); x < image->w && image->dst_x + x < right; ++x) {
        // Alpha in 0..255*255, the colour channels premultiplied at the same scale.
        const std::uint32_t alpha = opacity * coverage[x];
        if (alpha == 0) {
          continue;
        }
        std::uint32_t *pixel = row + static_cast<std::size_t>(image->dst_x + x - left) * 4;
        const std::uint32_t keep = 255 * 255 - alpha;
        // 32512 is about half of 65025 and rounds to nearest. Red 255 at opacity 255 and coverage
        // 128 has alpha 32640; over an empty pixel both red and alpha become 128. As alpha and
        // keep add up to 65025, the sums fit in 32 bits.
        pixel[0] = (red * alpha + pixel[0] * keep + 32512) / 65025;
        pixel[1] = (green * alpha + pixel[1] * keep + 32512) / 65025;
        pixel[2] = (blue * alpha + pixel[2] * keep + 32512) / 65025;
        pixel[3] = (alpha * 255 + pixel[3] * keep + 32512) / 65025;
      }
    }
  }
  drawn.left = left;
  drawn.top = top;
  drawn.picture = QImage(width, height, QImage::Format_RGBA8888);
  for (int y = 0; y < height; ++y) {
    unsigned char *out = drawn.picture.scanLine(y);
    const std::uint32_t *in = premultiplied.data() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width * 4; x += 4) {
      const std::uint32_t alpha = in[x + 3];
      out[x + 3] = static_cast<unsigned char>(alpha);
      for (int c = 0; c < 3; ++c) {
        // Format_RGBA8888 wants plain colours, so the premultiplication is undone: red 128 at
        // alpha 128 gives (32640 + 64) / 128, which is 255 again. Zero alpha is set apart to avoid
        // dividing by it.
        out[x + c] =
            alpha == 0
                ? 0
                : static_cast<unsigned char>(std::min<std::uint32_t>(255, (in[x + c] * 255 + alpha / 2) / alpha));
      }
    }
  }
  return drawn;
}

TAssPicture TAssScriptPictures::PictureAt(std::int64_t timeMs) {
  int change = 0;
  TAssPicture picture = Draw(timeMs, &change);
  // Both times are the moment asked for; nothing here tells how long the picture lasts.
  picture.startMs = timeMs;
  picture.endMs = timeMs;
  return picture;
}

void TAssScriptPictures::ForEachPicture(const std::function<void(TAssPicture &&picture, std::size_t done)> &use) {
  std::optional<TAssPicture> pending;
  bool lastWasEmpty = true;
  // Written as i + 1 so that an empty m_cuts does not wrap the unsigned size.
  for (std::size_t i = 0; i + 1 < m_cuts.size(); ++i) {
    int change = 0;
    TAssPicture drawn = Draw(m_cuts[i], &change);
    if (drawn.picture.isNull()) {
      lastWasEmpty = true;
      continue;
    }
    // libass compares a frame with the one rendered just before, so change == 0 allows joining
    // only if that frame was the pending picture. With cuts 1000, 2000, 3000 and 4000, an
    // unchanged frame at 2000 extends the first picture to 3000; a different one at 3000 then
    // hands it over with done 2.
    if (pending && !lastWasEmpty && change == 0 && pending->endMs == m_cuts[i]) {
      pending->endMs = m_cuts[i + 1];
      continue;
    }
    if (pending) {
      use(std::move(*pending), i);
    }
    drawn.startMs = m_cuts[i];
    drawn.endMs = m_cuts[i + 1];
    pending = std::move(drawn);
    lastWasEmpty = false;
  }
  // The last picture has no successor to push it out of the loop.
  if (pending) {
    use(std::move(*pending), StretchCount());
  }
}

void TAssScriptPictures::ForEachPictureDrawnAhead(
    const std::function<void(TAssPicture &&picture, std::size_t done)> &use) {
  // Pictures drawn and not yet used: enough to keep both threads busy, few enough to keep
  // memory flat.
  constexpr std::size_t kAhead = 4;
  // Thrown out of the callback to unwind ForEachPicture on the drawing thread once the caller's
  // side has failed; it is caught there and not reported.
  struct TAbandoned {};
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::pair<TAssPicture, std::size_t>> ready;
  bool drawn = false;
  bool abandoned = false;
  std::exception_ptr drawingFailure;
  std::thread drawer([&] {
    try {
      ForEachPicture([&](TAssPicture &&picture, std::size_t done) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return ready.size() < kAhead || abandoned; });
        if (abandoned) {
          throw TAbandoned{};
        }
        ready.emplace_back(std::move(picture), done);
        changed.notify_all();
      });
    } catch (const TAbandoned &) {
    } catch (...) {
      drawingFailure = std::current_exception();
    }
    // Set under the lock so that the waiting side cannot miss it between its test and its sleep.
    const std::lock_guard<std::mutex> hold(lock);
    drawn = true;
    changed.notify_all();
  });
  try {
    while (true) {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return !ready.empty() || drawn; });
      // Empty after the wait means drawing has ended, so pictures finished before a drawing
      // failure are still used.
      if (ready.empty()) {
        break;
      }
      auto [picture, done] = std::move(ready.front());
      ready.pop_front();
      changed.notify_all();
      // Released before use runs, so drawing can go on meanwhile.
      hold.unlock();
      use(std::move(picture), done);
    }
  } catch (...) {
    {
      const std::lock_guard<std::mutex> hold(lock);
      abandoned = true;
      changed.notify_all();
    }
    // The thread refers to locals of this function, and destroying a std::thread that was not
    // joined ends the program, so the join precedes the rethrow.
    drawer.join();
    throw;
  }
  drawer.join();
  // Read without the lock, which the finished join makes sound.
  if (drawingFailure) {
    std::rethrow_exception(drawingFailure);
  }
}
