// Anti-aliased pictures: coverage, grown layers and the grid of shades.
#include "core/render/SmoothPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/common/Simd.h"

namespace {

// Every shade in id order: by outline share, then ring share, then text share.
struct TShadeTables {
  std::array<TSmoothShade, kSmoothShadeCount> shades{};
};

TShadeTables MakeShadeTables() {
  TShadeTables tables;
  int id = 0;
  for (int o = 0; o <= kSmoothSteps; ++o) {
    for (int r = 0; r <= o; ++r) {
      for (int t = 0; t <= r; ++t) {
        tables.shades[static_cast<std::size_t>(id)] = {static_cast<std::uint8_t>(o), static_cast<std::uint8_t>(r),
                                                       static_cast<std::uint8_t>(t)};
        ++id;
      }
    }
  }
  return tables;
}

const TShadeTables &ShadeTables() {
  static const TShadeTables tables = MakeShadeTables();
  return tables;
}

int Channel(const RGBBytes &rgb, int channel) {
  return channel == 0 ? rgb.R : channel == 1 ? rgb.G : rgb.B;
}

} // namespace

// The id of the shade of three nested coverages, as arithmetic the vectoriser takes: shares in
// ninths rounded to the nearest, then the shade's place in the order of MakeShadeTables (the
// tetrahedral number of the outline's share, the triangular one of the ring's, the text's).
inline unsigned ShadeId(unsigned outline, unsigned ring, unsigned text) {
  const unsigned o = (outline * kSmoothSteps + 127) / 255;
  const unsigned r = (ring * kSmoothSteps + 127) / 255;
  const unsigned t = (text * kSmoothSteps + 127) / 255;
  return o * (o + 1) * (o + 2) / 6 + r * (r + 1) / 2 + t;
}

#if defined(QUILLCRAFT_SSE2)
namespace {

// ShadeId of eight pixels in 16-bit lanes: a share (x 9 + 127) / 255 as (v + v / 256 + 1) / 256,
// exact for v below 65535; the tetrahedral number's division by 6 as a multiply by 10923 / 65536,
// exact for o (o + 1) (o + 2) up to 990.
__m128i ShadeIdsOfEight(__m128i outline, __m128i ring, __m128i text) {
  const __m128i nine = _mm_set1_epi16(kSmoothSteps);
  const __m128i half = _mm_set1_epi16(127);
  const __m128i one = _mm_set1_epi16(1);
  const auto share = [&](__m128i x) {
    const __m128i v = _mm_add_epi16(_mm_mullo_epi16(x, nine), half);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), one), 8);
  };
  const __m128i o = share(outline);
  const __m128i r = share(ring);
  const __m128i t = share(text);
  const __m128i o1 = _mm_add_epi16(o, one);
  const __m128i o2 = _mm_add_epi16(o1, one);
  const __m128i tetrahedral = _mm_mulhi_epu16(_mm_mullo_epi16(_mm_mullo_epi16(o, o1), o2), _mm_set1_epi16(10923));
  const __m128i triangular = _mm_srli_epi16(_mm_mullo_epi16(r, _mm_add_epi16(r, one)), 1);
  return _mm_add_epi16(_mm_add_epi16(tetrahedral, triangular), t);
}

// The shade ids of sixteen pixels.
void ShadeIdsOfSixteen(const std::uint8_t *outline, const std::uint8_t *ring, const std::uint8_t *text, uchar *out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i *>(outline));
  const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i *>(ring));
  const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text));
  // Most of a picture is clear: sixteen pixels no layer covers are shade 0 at once.
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(_mm_or_si128(o, r), t), zero)) == 0xFFFF) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), zero);
    return;
  }
  const __m128i low =
      ShadeIdsOfEight(_mm_unpacklo_epi8(o, zero), _mm_unpacklo_epi8(r, zero), _mm_unpacklo_epi8(t, zero));
  const __m128i high =
      ShadeIdsOfEight(_mm_unpackhi_epi8(o, zero), _mm_unpackhi_epi8(r, zero), _mm_unpackhi_epi8(t, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(low, high));
}

#if defined(QUILLCRAFT_AVX2)
// The share of a coverage v, (v x 9 + 127) / 255, grows by at most one within each run of sixteen
// values: it is the share at the run's start, plus one from the run's step on.
struct TShareSteps {
  std::uint8_t start[16];
  std::uint8_t step[16]; // the first value of the run with the next share; past the run if none
  // By share (0..kSmoothSteps): the tetrahedral and triangular numbers ShadeId adds.
  std::uint8_t tetrahedral[16];
  std::uint8_t triangular[16];
};

constexpr unsigned ShareOf(unsigned v) {
  return (v * kSmoothSteps + 127) / 255;
}

constexpr TShareSteps MakeShareSteps() {
  TShareSteps steps{};
  for (unsigned run = 0; run < 16; ++run) {
    const unsigned first = 16 * run;
    steps.start[run] = static_cast<std::uint8_t>(ShareOf(first));
    unsigned step = first + 16;
    for (unsigned v = first + 15; v > first; --v) {
      if (ShareOf(v) != ShareOf(first)) {
        step = v;
      }
    }
    steps.step[run] = static_cast<std::uint8_t>(step);
    const unsigned share = run; // the same sixteen places serve as the shares' tables
    steps.tetrahedral[share] = static_cast<std::uint8_t>(share * (share + 1) * (share + 2) / 6);
    steps.triangular[share] = static_cast<std::uint8_t>(share * (share + 1) / 2);
  }
  return steps;
}

constexpr bool SharesStepOncePerRun() {
  for (unsigned v = 1; v < 256; ++v) {
    if (ShareOf(v) > ShareOf(v - 1) + 1 || (v % 16 != 0 && ShareOf(v) > ShareOf(v - v % 16) + 1)) {
      return false;
    }
  }
  // The last run has a step (so that every step fits a byte) and the ids fit one.
  return ShareOf(240) != ShareOf(255) && kSmoothShadeCount <= 256;
}
static_assert(SharesStepOncePerRun());

constexpr TShareSteps kShareSteps = MakeShareSteps();

QUILLCRAFT_TARGET_AVX2 inline __m256i Table(const std::uint8_t (&values)[16]) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(values)));
}

// The shares of 32 coverages, by table: the run (v / 16) picks the start and the step.
QUILLCRAFT_TARGET_AVX2 inline __m256i SharesOfThirtyTwo(__m256i v, __m256i starts, __m256i steps) {
  const __m256i run = _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
  const __m256i step = _mm256_shuffle_epi8(steps, run);
  const __m256i past = _mm256_cmpeq_epi8(_mm256_max_epu8(v, step), v); // v >= step: all ones
  return _mm256_sub_epi8(_mm256_shuffle_epi8(starts, run), past);
}

// The shade ids of a row's pixels 32 at a time, as ShadeId counts them; answers how many it did
// (all of them, or none of a row narrower than 32).
QUILLCRAFT_TARGET_AVX2 std::size_t ShadeIdsOfRowWide(const std::uint8_t *outline, const std::uint8_t *ring,
                                                   const std::uint8_t *text, uchar *out, std::size_t width) {
  const __m256i starts = Table(kShareSteps.start);
  const __m256i steps = Table(kShareSteps.step);
  const __m256i tetrahedral = Table(kShareSteps.tetrahedral);
  const __m256i triangular = Table(kShareSteps.triangular);
  if (width < 32) {
    return 0;
  }
  // The last block ends at the row's end, over pixels the one before may have done already (their
  // ids come out the same).
  for (std::size_t next = 0; next < width;) {
    const std::size_t x = std::min(next, width - 32);
    next = x + 32;
    const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(outline + x));
    const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(ring + x));
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + x));
    const __m256i outlineShare = SharesOfThirtyTwo(o, starts, steps);
    const __m256i ringShare = SharesOfThirtyTwo(r, starts, steps);
    const __m256i textShare = SharesOfThirtyTwo(t, starts, steps);
    const __m256i id = _mm256_add_epi8(
        _mm256_add_epi8(_mm256_shuffle_epi8(tetrahedral, outlineShare), _mm256_shuffle_epi8(triangular, ringShare)),
        textShare);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), id);
  }
  return width;
}
#endif

} // namespace
#endif

const std::array<TSmoothShade, kSmoothShadeCount> &SmoothShades() {
  return ShadeTables().shades;
}

TSmoothColour SmoothShadeColour(const TSmoothShade &shade, TColor text, TColor antialias, TColor outline) {
  TSmoothColour result;
  if (shade.outline == 0) {
    return result;
  }
  const RGBBytes t = ColorToRGBBytes(text);
  const RGBBytes r = ColorToRGBBytes(antialias);
  const RGBBytes o = ColorToRGBBytes(outline);
  const int textShare = shade.text;
  const int ringShare = shade.ring - shade.text;
  const int outlineShare = shade.outline - shade.ring;
  int rgb[3];
  for (int channel = 0; channel < 3; ++channel) {
    // The covered part's mean colour: the alpha stands for how much of the pixel is covered.
    const int sum =
        textShare * Channel(t, channel) + ringShare * Channel(r, channel) + outlineShare * Channel(o, channel);
    rgb[channel] = (2 * sum + shade.outline) / (2 * shade.outline);
  }
  result.colour = ColorFromRGB(rgb[0], rgb[1], rgb[2]);
  result.alpha = static_cast<std::uint8_t>((shade.outline * 255 * 2 + kSmoothSteps) / (2 * kSmoothSteps));
  return result;
}

namespace {

// The row loops below are plain loops for the vectoriser, compiled for AVX2 and for any x86-64
// (std::max, which answers a reference, keeps the vectoriser out).
inline std::uint8_t Larger(std::uint8_t a, std::uint8_t b) {
  return a > b ? a : b;
}

// out[x] = the largest of in[x - 1], in[x] and in[x + 1] that lie on the row.
QUILLCRAFT_AVX2_CLONES
void WidenRow(const std::uint8_t *__restrict in, std::uint8_t *__restrict out, std::size_t width) {
  if (width == 1) {
    out[0] = in[0];
    return;
  }
  out[0] = Larger(in[0], in[1]);
  for (std::size_t x = 1; x + 1 < width; ++x) {
    out[x] = Larger(Larger(in[x - 1], in[x]), in[x + 1]);
  }
  out[width - 1] = Larger(in[width - 2], in[width - 1]);
}

// out[x] = the larger of in[x - 1] and in[x + 1] on the row, for a row already widened by at
// least one pixel: its neighbours' reaches then meet, and together reach one pixel further.
QUILLCRAFT_AVX2_CLONES
void WidenWidenedRow(const std::uint8_t *__restrict in, std::uint8_t *__restrict out, std::size_t width) {
  if (width == 1) {
    out[0] = in[0];
    return;
  }
  out[0] = Larger(in[0], in[1]);
  for (std::size_t x = 1; x + 1 < width; ++x) {
    out[x] = Larger(in[x - 1], in[x + 1]);
  }
  out[width - 1] = Larger(in[width - 2], in[width - 1]);
}

QUILLCRAFT_AVX2_CLONES
void MaxOfEight(std::uint8_t *__restrict out, const std::uint8_t *const *rows, std::size_t width) {
  const std::uint8_t *__restrict a = rows[0];
  const std::uint8_t *__restrict b = rows[1];
  const std::uint8_t *__restrict c = rows[2];
  const std::uint8_t *__restrict d = rows[3];
  const std::uint8_t *__restrict e = rows[4];
  const std::uint8_t *__restrict f = rows[5];
  const std::uint8_t *__restrict g = rows[6];
  const std::uint8_t *__restrict h = rows[7];
  for (std::size_t x = 0; x < width; ++x) {
    out[x] = Larger(Larger(Larger(a[x], b[x]), Larger(c[x], d[x])), Larger(Larger(e[x], f[x]), Larger(g[x], h[x])));
  }
}

QUILLCRAFT_AVX2_CLONES
void MaxInto(std::uint8_t *__restrict out, const std::uint8_t *__restrict in, std::size_t width) {
  for (std::size_t x = 0; x < width; ++x) {
    out[x] = Larger(out[x], in[x]);
  }
}

QUILLCRAFT_AVX2_CLONES
void MaxOfThree(std::uint8_t *__restrict out, const std::uint8_t *__restrict a, const std::uint8_t *__restrict b,
                const std::uint8_t *__restrict c, std::size_t width) {
  for (std::size_t x = 0; x < width; ++x) {
    out[x] = Larger(Larger(a[x], b[x]), c[x]);
  }
}

// The plane's rows (stride bytes apart) widened by 1..radius pixels to either side into
// widened[1..radius], whose rows are width bytes apart: each holds the largest value within that
// many pixels on the row (the plane itself stands for 0).
std::vector<const std::uint8_t *> Widen(const std::uint8_t *plane, std::size_t stride, std::size_t width,
                                        std::size_t height, int radius,
                                        std::vector<std::vector<std::uint8_t>> &widened) {
  widened.resize(static_cast<std::size_t>(radius) + 1);
  std::vector<const std::uint8_t *> rows = {plane};
  for (std::size_t k = 1; k < widened.size(); ++k) {
    widened[k].resize(width * height);
    for (std::size_t y = 0; y < height; ++y) {
      if (k == 1) {
        WidenRow(plane + y * stride, widened[k].data() + y * width, width);
      } else {
        WidenWidenedRow(rows[k - 1] + y * width, widened[k].data() + y * width, width);
      }
    }
    rows.push_back(widened[k].data());
  }
  return rows;
}

// The largest value within a disc of radius + 0.5 around each pixel, from the widened rows: each
// row dy away contributes its part of the disc, the half-width that stays within the reach.
class TDisc {
public:
  TDisc(const std::vector<const std::uint8_t *> &widened, std::size_t width, std::size_t height, int radius)
      : m_width(width), m_rows(static_cast<std::ptrdiff_t>(height)), m_radius(radius) {
    const double reach = (radius + 0.5) * (radius + 0.5);
    for (int dy = -radius; dy <= radius; ++dy) {
      const int halfWidth = std::min(radius, static_cast<int>(std::floor(std::sqrt(reach - dy * dy))));
      m_levelAt.push_back(widened[static_cast<std::size_t>(halfWidth)]);
    }
  }

  // Row y of the grown plane, into out: the row and those up to radius above and below it, in one
  // pass for up to eight rows.
  void Row(std::ptrdiff_t y, std::uint8_t *out) {
    m_sources.clear();
    for (int dy = -m_radius; dy <= m_radius; ++dy) {
      if (y + dy >= 0 && y + dy < m_rows) {
        m_sources.push_back(m_levelAt[static_cast<std::size_t>(dy + m_radius)] +
                            static_cast<std::size_t>(y + dy) * m_width);
      }
    }
    const std::size_t together = std::min<std::size_t>(m_sources.size(), 8);
    if (together <= 3) {
      MaxOfThree(out, m_sources[0], m_sources[together / 2], m_sources[together - 1], m_width);
    } else {
      const std::uint8_t *eight[8];
      for (std::size_t i = 0; i < 8; ++i) {
        eight[i] = m_sources[std::min(i, together - 1)];
      }
      MaxOfEight(out, eight, m_width);
    }
    for (std::size_t i = together; i < m_sources.size(); ++i) {
      MaxInto(out, m_sources[i], m_width);
    }
  }

private:
  std::size_t m_width;
  std::ptrdiff_t m_rows;
  int m_radius;
  std::vector<const std::uint8_t *> m_levelAt; // the widened rows that row dy away takes, from -radius
  std::vector<const std::uint8_t *> m_sources;
};

// The buffers of one thread's pictures, kept from one picture to the next.
struct TSmoothScratch {
  std::vector<std::vector<std::uint8_t>> widened;
  std::vector<std::uint8_t> ring;    // one row
  std::vector<std::uint8_t> outline; // one row
};

const QList<QRgb> &GreyTable() {
  static const QList<QRgb> grey = [] {
    QList<QRgb> table(kSmoothShadeCount);
    for (int id = 0; id < kSmoothShadeCount; ++id) {
      table[id] = qRgb(id, id, id);
    }
    return table;
  }();
  return grey;
}

} // namespace

std::vector<std::uint8_t> GrowCoverage(const std::vector<std::uint8_t> &plane, int width, int height, int radius) {
  if (radius <= 0 || width <= 0 || height <= 0) {
    return plane;
  }
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  std::vector<std::vector<std::uint8_t>> widened;
  std::vector<std::uint8_t> result;
  TDisc disc(Widen(plane.data(), w, w, h, radius, widened), w, h, radius);
  result.resize(w * h);
  for (std::size_t y = 0; y < h; ++y) {
    disc.Row(static_cast<std::ptrdiff_t>(y), result.data() + y * w);
  }
  return result;
}

QImage DrawSmoothPreparedSubtitle(const TPreparedSubtitle &prepared) {
  const QImage coverage = DrawTextCoverage(prepared);
  const int width = coverage.width();
  const int height = coverage.height();
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  thread_local TSmoothScratch scratch;
  const auto stride = static_cast<std::size_t>(coverage.bytesPerLine());
  // Ring and outline grow from the same widened rows (the disc reads only the widened ones).
  const int outlineWidth = std::max(prepared.settings.outlineWidth, 1);
  const std::vector<const std::uint8_t *> widened =
      Widen(coverage.constBits(), stride, w, h, outlineWidth, scratch.widened);
  // Row by row, so that each row's ring and outline are still at hand for its shades.
  TDisc ringDisc(widened, w, h, 1);
  TDisc outlineDisc(widened, w, h, outlineWidth);
  scratch.ring.resize(w);
  scratch.outline.resize(w);
  QImage picture(width, height, QImage::Format_Indexed8);
  picture.setColorTable(GreyTable());
  uchar *const pictureBits = picture.bits();
  const auto pictureStride = static_cast<std::size_t>(picture.bytesPerLine());
#if defined(QUILLCRAFT_AVX2)
  const bool wide = HasAvx2();
#endif
  for (int y = 0; y < height; ++y) {
    ringDisc.Row(y, scratch.ring.data());
    outlineDisc.Row(y, scratch.outline.data());
    uchar *__restrict out = pictureBits + static_cast<std::size_t>(y) * pictureStride;
    const std::uint8_t *__restrict outlineRow = scratch.outline.data();
    const std::uint8_t *__restrict ringRow = scratch.ring.data();
    const std::uint8_t *__restrict textRow = coverage.constScanLine(y);
    std::size_t x = 0;
#if defined(QUILLCRAFT_AVX2)
    if (wide) {
      x = ShadeIdsOfRowWide(outlineRow, ringRow, textRow, out, w);
    }
#endif
#if defined(QUILLCRAFT_SSE2)
    for (; x + 16 <= w; x += 16) {
      ShadeIdsOfSixteen(outlineRow + x, ringRow + x, textRow + x, out + x);
    }
    if (x < w && w >= 16) {
      // The last sixteen again, ending at the row's end.
      ShadeIdsOfSixteen(outlineRow + w - 16, ringRow + w - 16, textRow + w - 16, out + w - 16);
      x = w;
    }
#endif
    for (; x < w; ++x) {
      out[x] = static_cast<uchar>(ShadeId(outlineRow[x], ringRow[x], textRow[x]));
    }
  }
  return picture;
}
