// The pictures of an ASS/SSA script drawn by libass, cut where the picture changes.
#include "core/ass/AssPictures.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <ass/ass.h>
}

#include "core/ass/StillEffects.h"
#include "core/common/Errors.h"
#include "core/common/Simd.h"
#include "core/subtitle/FrameTime.h"

namespace {

// A copy libass may free with free().
char *LibcCopy(const std::string &text) {
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (copy == nullptr) {
    throw std::bad_alloc();
  }
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// The largest number after each of the override codes in an event's text (\fs20, \fscx150),
// also inside \t; a size written relative (\fs+10) adds to the base. 0 when the code is absent.
double LargestCodeValue(std::string_view text, std::string_view code, double base) {
  double largest = 0;
  for (std::size_t at = text.find(code); at != std::string_view::npos; at = text.find(code, at + 1)) {
    std::size_t digits = at + code.size();
    const bool relative = digits < text.size() && text[digits] == '+';
    if (relative) {
      ++digits;
    }
    double value = 0;
    bool any = false;
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
      value = std::min(value * 10 + (text[digits] - '0'), 1e12);
      any = true;
    }
    if (any) {
      largest = std::max(largest, relative ? base + value : value);
    }
  }
  return largest;
}

// An event whose text would be drawn many times taller than the frame makes libass take
// gigabytes for glyphs nobody can see (a PlayResY of 1 with \fs40 is a glyph 43,200 pixels
// tall): the script is refused naming the event. Drawings (\p1) are sized by their points,
// not by the font, and are left to libass.
constexpr double kTallestTextInFrames = 8;

void RefuseOversizedText(const ASS_Track &track, const TAssFrame &frame, const std::string &fileName) {
  const double playResY = track.PlayResY > 0 ? track.PlayResY : 288;
  const double toFrame = frame.height / playResY;
  const double tallest = kTallestTextInFrames * frame.height;
  for (int i = 0; i < track.n_events; ++i) {
    const ASS_Event &event = track.events[i];
    const std::string_view text = event.Text != nullptr ? std::string_view(event.Text) : std::string_view();
    if (LargestCodeValue(text, "\\p", 0) > 0) {
      continue; // a drawing (\p1 and up; \pos and \pbo have no number right after the p)
    }
    double size = 0;
    double scale = 1;
    if (event.Style >= 0 && event.Style < track.n_styles) {
      size = track.styles[event.Style].FontSize;
      scale = std::max({track.styles[event.Style].ScaleX, track.styles[event.Style].ScaleY, 0.0});
    }
    // \fsc is \fscx or \fscy; \fs followed by a digit or a sign is the size.
    size = std::max(size, LargestCodeValue(text, "\\fs", size));
    scale = std::max({scale, LargestCodeValue(text, "\\fscx", 0) / 100, LargestCodeValue(text, "\\fscy", 0) / 100});
    const double pixels = size * scale * toFrame;
    if (pixels > tallest) {
      throw TFormatError(
          "Cannot draw the ASS/SSA script",
          TErrorPlace::Entry(fileName, i + 1, EntryTimesText(event.Start, event.Start + event.Duration, 1000.0)),
          "its text would be drawn " + std::to_string(static_cast<long long>(pixels)) + " pixels tall, more than " +
              std::to_string(static_cast<int>(kTallestTextInFrames)) + " times the frame's height (font size " +
              std::to_string(static_cast<long long>(size)) + " on a script of PlayResY " +
              std::to_string(static_cast<long long>(playResY)) + ")");
    }
  }
}

} // namespace

double DvdPixelAspect(int height, bool widescreen) {
  const double display = widescreen ? 16.0 / 9.0 : 4.0 / 3.0;
  // The width is taken as 720. For 576 lines at 4:3 this is 1.333 / 1.25, about 1.067; for 480
  // lines at 16:9 it is 1.778 / 1.5, about 1.185.
  return display / (720.0 / height);
}

TAssScriptPictures::TAssScriptPictures(const std::string &script, const std::string &fileName, const TAssFrame &frame)
    : m_script(script), m_fileName(fileName), m_frame(frame) {
  Start();
  for (const TAssEvent &event : m_events) {
    if (event.endMs > event.startMs) {
      m_cuts.push_back(event.startMs);
      m_cuts.push_back(event.endMs);
    }
  }
  std::sort(m_cuts.begin(), m_cuts.end());
  m_cuts.erase(std::unique(m_cuts.begin(), m_cuts.end()), m_cuts.end());
}

TAssScriptPictures::~TAssScriptPictures() {
  if (m_renderer != nullptr) {
    ass_renderer_done(m_renderer);
  }
}

void TAssScriptPictures::Start() {
  const auto fail = [&](const std::string &reason) {
    throw TFormatError("Cannot draw the ASS/SSA script", TErrorPlace::File(m_fileName), reason);
  };
  if (m_renderer != nullptr) {
    ass_renderer_done(m_renderer);
    m_renderer = nullptr;
  }
  m_track = TAssTrack::Read(m_script);
  if (!m_track) {
    fail(kAssUnreadableReason);
  }
  m_events = m_track->Events();
  // Before the renderer exists: a refusal from the constructor leaves nothing of libass behind.
  RefuseOversizedText(*m_track->Track(), m_frame, m_fileName);
  m_renderer = ass_renderer_init(m_track->Library());
  if (m_renderer == nullptr) {
    fail("libass could not start its renderer");
  }
  ass_set_frame_size(m_renderer, m_frame.width, m_frame.height);
  ass_set_storage_size(m_renderer, m_frame.width, m_frame.height);
  // libass widens every glyph by the factor given; drawn straight into the frame's own pixels,
  // which the player widens by pixelAspect, glyphs must be narrowed by as much.
  ass_set_pixel_aspect(m_renderer, 1.0 / m_frame.pixelAspect);
  ass_set_fonts(m_renderer, nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
  ASS_Track &track = *m_track->Track();
  for (int i = 0; i < track.n_events; ++i) {
    ASS_Event &event = track.events[i];
    if (event.Text != nullptr) {
      char *still = LibcCopy(StillEventText(event.Text));
      std::free(event.Text);
      event.Text = still;
    }
    // Banner and scroll effects move the whole event: it is drawn where it stands.
    if (event.Effect != nullptr && event.Effect[0] != '\0') {
      event.Effect[0] = '\0';
    }
  }
  m_nextCut = 0;
  m_lastWasEmpty = true;
  m_pending = false;
  m_walked = false;
}

void TAssScriptPictures::Restart() {
  if (m_walked) {
    Start();
  } else {
    m_nextCut = 0;
    m_lastWasEmpty = true;
    m_pending = false;
  }
}

namespace {

// The images of one rendering copied and cut to the frame. The rectangle around them takes
// each image's extent clipped to the frame's edges one by one, as the pictures have always been
// cut.
TAssImages CopyImages(const ASS_Image *images, int frameWidth, int frameHeight) {
  TAssImages copied;
  int left = frameWidth;
  int top = frameHeight;
  int right = 0;
  int bottom = 0;
  for (const ASS_Image *image = images; image != nullptr; image = image->next) {
    if (image->w <= 0 || image->h <= 0) {
      continue;
    }
    left = std::min(left, std::max(image->dst_x, 0));
    top = std::min(top, std::max(image->dst_y, 0));
    right = std::max(right, std::min(image->dst_x + image->w, frameWidth));
    bottom = std::max(bottom, std::min(image->dst_y + image->h, frameHeight));
    const int x0 = std::max(image->dst_x, 0);
    const int y0 = std::max(image->dst_y, 0);
    const int x1 = std::min(image->dst_x + image->w, frameWidth);
    const int y1 = std::min(image->dst_y + image->h, frameHeight);
    if (x1 <= x0 || y1 <= y0) {
      continue;
    }
    TAssImage copy;
    copy.left = x0;
    copy.top = y0;
    copy.width = x1 - x0;
    copy.height = y1 - y0;
    copy.colour = image->color;
    copy.coverage.resize(static_cast<std::size_t>(copy.width) * static_cast<std::size_t>(copy.height));
    for (int y = 0; y < copy.height; ++y) {
      const unsigned char *from =
          image->bitmap + static_cast<std::ptrdiff_t>(y0 - image->dst_y + y) * image->stride + (x0 - image->dst_x);
      std::memcpy(copy.coverage.data() + static_cast<std::size_t>(y) * copy.width, from,
                  static_cast<std::size_t>(copy.width));
    }
    copied.images.push_back(std::move(copy));
  }
  if (right > left && bottom > top) {
    copied.left = left;
    copied.top = top;
    copied.right = right;
    copied.bottom = bottom;
  }
  return copied;
}

} // namespace

TAssImages TAssScriptPictures::Render(std::int64_t timeMs, int *change) {
  m_walked = true;
  const ASS_Image *images = ass_render_frame(m_renderer, m_track->Track(), timeMs, change);
  return CopyImages(images, m_frame.width, m_frame.height);
}

namespace {

// The colour of a premultiplied pixel of alpha a (1..255) back in full: channel c of 0..255 as
// min(255, (c x 255 + a / 2) / a), looked up.
struct TUnpremultiplied {
  std::array<std::array<std::uint8_t, 256>, 256> of{};
  TUnpremultiplied() {
    for (std::uint32_t alpha = 1; alpha < 256; ++alpha) {
      for (std::uint32_t channel = 0; channel < 256; ++channel) {
        of[alpha][channel] =
            static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
      }
    }
  }
};

// One row of an image laid over the premultiplied row under it: a pixel's coverage times the
// image's opacity is its alpha in 0..255*255 (0 leaves the pixel as it was, 255*255 puts the
// colour), every channel rounded to 0..255. Without branches, for the vectoriser.
QUILLCRAFT_AVX2_CLONES
void LayImageRow(std::uint8_t *pixels, const std::uint8_t *coverage, int width, std::array<std::uint32_t, 4> colour,
                 std::uint32_t opacity) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t alpha = opacity * coverage[x];
    const std::uint32_t keep = 255 * 255 - alpha;
    std::uint8_t *pixel = pixels + 4 * x;
    for (int c = 0; c < 4; ++c) {
      pixel[c] = static_cast<std::uint8_t>((colour[c] * alpha + pixel[c] * keep + 32512) / 65025);
    }
  }
}

} // namespace

TAssPicture ComposeAssImages(const TAssImages &images) {
  TAssPicture drawn;
  if (images.Empty()) {
    return drawn;
  }
  const int width = images.right - images.left;
  const int height = images.bottom - images.top;
  drawn.left = images.left;
  drawn.top = images.top;
  drawn.picture = QImage(width, height, QImage::Format_RGBA8888);
  drawn.picture.fill(0);
  // Composed premultiplied in the picture's own pixels, each image over the ones before it
  // (libass lists them bottom first); a pixel's coverage times the image's opacity is its alpha
  // in 0..255*255, and every channel is kept rounded to 0..255.
  for (const TAssImage &image : images.images) {
    const std::uint32_t red = image.colour >> 24;
    const std::uint32_t green = (image.colour >> 16) & 255;
    const std::uint32_t blue = (image.colour >> 8) & 255;
    const std::uint32_t opacity = 255 - (image.colour & 255);
    if (opacity == 0) {
      continue;
    }
    for (int y = 0; y < image.height; ++y) {
      LayImageRow(drawn.picture.scanLine(image.top + y - images.top) + 4 * (image.left - images.left),
                  image.coverage.data() + static_cast<std::size_t>(y) * image.width, image.width,
                  {red, green, blue, 255}, opacity);
    }
  }
  static const TUnpremultiplied unpremultiplied;
  for (int y = 0; y < height; ++y) {
    std::uint8_t *pixel = drawn.picture.scanLine(y);
    for (int x = 0; x < width; ++x, pixel += 4) {
      const std::uint8_t alpha = pixel[3];
      if (alpha == 0 || alpha == 255) {
        continue; // clear and 0 already, or opaque and its own colour
      }
      const std::array<std::uint8_t, 256> &of = unpremultiplied.of[alpha];
      pixel[0] = of[pixel[0]];
      pixel[1] = of[pixel[1]];
      pixel[2] = of[pixel[2]];
    }
  }
  return drawn;
}

bool TAssScriptPictures::NextStretch(TAssStretch &stretch) {
  while (m_nextCut + 1 < m_cuts.size()) {
    const std::size_t i = m_nextCut++;
    int change = 0;
    const bool mayJoin = m_pending && !m_lastWasEmpty && m_pendingStretch.endMs == m_cuts[i];
    m_walked = true;
    const ASS_Image *rendered = ass_render_frame(m_renderer, m_track->Track(), m_cuts[i], &change);
    if (mayJoin && change == 0) {
      // The same images as the stretch before, which was not empty.
      m_pendingStretch.endMs = m_cuts[i + 1];
      m_pendingStretch.cutsWalked = i + 1;
      continue;
    }
    TAssImages images = CopyImages(rendered, m_frame.width, m_frame.height);
    if (images.Empty()) {
      m_lastWasEmpty = true;
      continue;
    }
    TAssStretch next;
    next.startMs = m_cuts[i];
    next.endMs = m_cuts[i + 1];
    next.images = std::move(images);
    next.cutsWalked = i + 1;
    m_lastWasEmpty = false;
    const bool hadPending = m_pending;
    if (hadPending) {
      stretch = std::move(m_pendingStretch);
    }
    m_pendingStretch = std::move(next);
    m_pending = true;
    if (hadPending) {
      return true;
    }
  }
  if (m_pending) {
    stretch = std::move(m_pendingStretch);
    stretch.cutsWalked = StretchCount();
    m_pending = false;
    return true;
  }
  return false;
}

void TAssScriptPictures::ForEachPicture(const std::function<void(TAssPicture &&picture, std::size_t done)> &use) {
  Restart();
  TAssStretch stretch;
  while (NextStretch(stretch)) {
    TAssPicture picture = ComposeAssImages(stretch.images);
    picture.startMs = stretch.startMs;
    picture.endMs = stretch.endMs;
    use(std::move(picture), stretch.cutsWalked);
  }
}

TAssPicture TAssScriptPictures::PictureAt(std::int64_t timeMs) {
  int change = 0;
  TAssPicture picture = ComposeAssImages(Render(timeMs, &change));
  picture.startMs = timeMs;
  picture.endMs = timeMs;
  return picture;
}
