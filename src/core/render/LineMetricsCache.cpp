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

struct TCache {
  std::mutex mutex;
  std::unordered_map<TLineKey, TLineMetrics, TLineKeyHash> lines;
};

TCache &Cache() {
  static TCache cache;
  return cache;
}

} // namespace

TLineMetrics CachedLineMetrics(const QFont &font, const QString &text, const std::function<TLineMetrics()> &measure) {
  TLineKey key{font.family(),
               font.pixelSize(),
               font.weight(),
               font.italic(),
               font.underline(),
               font.strikeOut(),
               font.stretch(),
               font.styleName(),
               static_cast<int>(font.styleStrategy()),
               text};
  TCache &cache = Cache();
  {
    std::lock_guard lock(cache.mutex);
    const auto found = cache.lines.find(key);
    if (found != cache.lines.end()) {
      return found->second;
    }
  }
  const TLineMetrics metrics = measure();
  std::lock_guard lock(cache.mutex);
  if (cache.lines.size() >= kMaxCachedLines) {
    cache.lines.clear();
  }
  cache.lines.emplace(std::move(key), metrics);
  return metrics;
}

void ClearLineMetricsCache() {
  TCache &cache = Cache();
  std::lock_guard lock(cache.mutex);
  cache.lines.clear();
}
