// The run's cache of line measurements.
#include "core/render/LineMetricsCache.h"

#include <QHash>

#include <mutex>
#include <unordered_map>

namespace {

// What the measurement depends on: the font as the renderer makes it, and the text.
struct TLineKey {
  QString family;
  int pixelSize = 0;
  int weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int stretch = 0; // a widescreen font is squeezed
  QString styleName;
  int styleStrategy = 0;
  QString text;
  bool operator==(const TLineKey &) const = default;
};

struct TLineKeyHash {
  std::size_t operator()(const TLineKey &key) const {
    std::size_t hash = qHash(key.text);
    hash = hash * 31 + qHash(key.family);
    hash = hash * 31 + static_cast<std::size_t>(key.pixelSize);
    hash = hash * 31 + static_cast<std::size_t>(key.weight);
    hash = hash * 31 + static_cast<std::size_t>(key.stretch);
    hash = hash * 31 + static_cast<std::size_t>(key.styleStrategy);
    return hash * 8 + (key.italic ? 4u : 0u) + (key.underline ? 2u : 0u) + (key.strikeOut ? 1u : 0u);
  }
};

// A line's measurement and the glyphs kept with it.
struct TCachedLine {
  TLineMetrics metrics;
  std::unique_ptr<TLineGlyphs> glyphs;
};

struct TCache {
  std::mutex mutex;
  std::unordered_map<TLineKey, TCachedLine, TLineKeyHash> lines;
  std::size_t glyphBytes = 0; // what the kept glyphs take, about
};

TCache &Cache() {
  static TCache cache;
  return cache;
}

TLineKey KeyOf(const QFont &font, const QString &text) {
  return TLineKey{font.family(),
                  font.pixelSize(),
                  font.weight(),
                  font.italic(),
                  font.underline(),
                  font.strikeOut(),
                  font.stretch(),
                  font.styleName(),
                  static_cast<int>(font.styleStrategy()),
                  text};
}

std::size_t BytesOf(const TLineGlyphs &glyphs) {
  return sizeof(TLineGlyphs) + glyphs.places.capacity() * sizeof(std::uint64_t) + 32;
}

} // namespace

TLineMetrics CachedLineMetrics(const QFont &font, const QString &text,
                               const std::function<TMeasuredLine(bool glyphsWanted)> &measure) {
  TLineKey key = KeyOf(font, text);
  TCache &cache = Cache();
  bool glyphsWanted = false;
  {
    std::lock_guard lock(cache.mutex);
    const auto found = cache.lines.find(key);
    if (found != cache.lines.end()) {
      return found->second.metrics;
    }
    glyphsWanted = cache.glyphBytes < kMostKeptGlyphBytes;
  }
  TMeasuredLine measured = measure(glyphsWanted);
  const TLineMetrics metrics = measured.metrics;
  std::lock_guard lock(cache.mutex);
  if (cache.lines.size() >= kMaxCachedLines) {
    cache.lines.clear();
    cache.glyphBytes = 0;
  }
  if (measured.glyphs && cache.glyphBytes >= kMostKeptGlyphBytes) {
    measured.glyphs.reset();
  }
  const auto [place, added] = cache.lines.emplace(std::move(key), TCachedLine{metrics, std::move(measured.glyphs)});
  if (added && place->second.glyphs) {
    cache.glyphBytes += BytesOf(*place->second.glyphs);
  }
  return metrics;
}

TLineMetrics CachedLineMetrics(const QFont &font, const QString &text, const std::function<TLineMetrics()> &measure) {
  return CachedLineMetrics(font, text, [&](bool) { return TMeasuredLine{measure(), nullptr}; });
}

bool KeptLineGlyphs(const QFont &font, const QString &text, TLineGlyphs &glyphs) {
  const TLineKey key = KeyOf(font, text);
  TCache &cache = Cache();
  std::lock_guard lock(cache.mutex);
  const auto found = cache.lines.find(key);
  if (found == cache.lines.end() || !found->second.glyphs) {
    return false;
  }
  glyphs.places.assign(found->second.glyphs->places.begin(), found->second.glyphs->places.end());
  glyphs.below64 = found->second.glyphs->below64;
  return true;
}

void ClearLineMetricsCache() {
  TCache &cache = Cache();
  std::lock_guard lock(cache.mutex);
  cache.lines.clear();
  cache.glyphBytes = 0;
}
