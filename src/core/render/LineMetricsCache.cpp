// The run's cache of line measurements.
#include "core/render/LineMetricsCache.h"

#include <QHash>

#include <mutex>
#include <unordered_map>

namespace {

struct TLineKey {
  std::string fontName;
  int fontSize = 0;
  TStyleSet style = 0;
  QString text;
  bool operator==(const TLineKey &) const = default;
};

struct TLineKeyHash {
  std::size_t operator()(const TLineKey &key) const {
    std::size_t hash = qHash(key.text);
    hash = hash * 31 + std::hash<std::string>{}(key.fontName);
    hash = hash * 31 + static_cast<std::size_t>(key.fontSize);
    return hash * 31 + static_cast<std::size_t>(key.style);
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

TLineMetrics CachedLineMetrics(const TRenderSettings &settings, const QString &text,
                               const std::function<TLineMetrics()> &measure) {
  TLineKey key{settings.fontName, settings.fontSize, settings.style, text};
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
