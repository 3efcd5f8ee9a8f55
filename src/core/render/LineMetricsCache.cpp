// The run's cache of line measurements.
#include "core/render/LineMetricsCache.h"

#include <QHash>

#include <array>
#include <atomic>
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

// The lines, spread over shards of their own lock by their key's hash, so that the threads
// measuring and laying out a film's lines at once seldom wait for each other.
constexpr std::size_t kShards = 16;

struct TShard {
  std::mutex mutex;
  std::unordered_map<TLineKey, TCachedLine, TLineKeyHash> lines;
};

struct TCache {
  std::array<TShard, kShards> shards;
  std::atomic<std::size_t> lineCount{0};
  std::atomic<std::size_t> glyphBytes{0}; // what the kept glyphs take, about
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

TShard &ShardOf(TCache &cache, std::size_t hash) {
  // The low bits pick the map's bucket; the shard takes higher ones.
  return cache.shards[(hash >> 17) % kShards];
}

std::size_t BytesOf(const TLineGlyphs &glyphs) {
  return sizeof(TLineGlyphs) + glyphs.places.capacity() * sizeof(std::uint64_t) + 32;
}

// Forgets every line; the caller holds no shard's lock.
void ClearAll(TCache &cache) {
  for (TShard &shard : cache.shards) {
    std::lock_guard lock(shard.mutex);
    shard.lines.clear();
  }
  cache.lineCount = 0;
  cache.glyphBytes = 0;
}

} // namespace

TLineMetrics CachedLineMetrics(const QFont &font, const QString &text,
                               const std::function<TMeasuredLine(bool glyphsWanted)> &measure) {
  TLineKey key = KeyOf(font, text);
  const std::size_t hash = TLineKeyHash()(key);
  TCache &cache = Cache();
  TShard &shard = ShardOf(cache, hash);
  {
    std::lock_guard lock(shard.mutex);
    const auto found = shard.lines.find(key);
    if (found != shard.lines.end()) {
      return found->second.metrics;
    }
  }
  TMeasuredLine measured = measure(cache.glyphBytes < kMostKeptGlyphBytes);
  const TLineMetrics metrics = measured.metrics;
  if (cache.lineCount >= kMaxCachedLines) {
    ClearAll(cache);
  }
  if (measured.glyphs && cache.glyphBytes >= kMostKeptGlyphBytes) {
    measured.glyphs.reset();
  }
  std::lock_guard lock(shard.mutex);
  const auto [place, added] = shard.lines.emplace(std::move(key), TCachedLine{metrics, std::move(measured.glyphs)});
  if (added) {
    ++cache.lineCount;
    if (place->second.glyphs) {
      cache.glyphBytes += BytesOf(*place->second.glyphs);
    }
  }
  return metrics;
}

bool KeptLineGlyphs(const QFont &font, const QString &text, TLineGlyphs &glyphs) {
  const TLineKey key = KeyOf(font, text);
  TShard &shard = ShardOf(Cache(), TLineKeyHash()(key));
  std::lock_guard lock(shard.mutex);
  const auto found = shard.lines.find(key);
  if (found == shard.lines.end() || !found->second.glyphs) {
    return false;
  }
  glyphs.places.assign(found->second.glyphs->places.begin(), found->second.glyphs->places.end());
  glyphs.below64 = found->second.glyphs->below64;
  return true;
}

void ClearLineMetricsCache() {
  ClearAll(Cache());
}
