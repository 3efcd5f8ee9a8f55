// The run's cache of line measurements: a line measured once per font, never another font's figure.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/render/LineMetricsCache.h"

TEST(LineMetricsCache, MeasuresEachLineOncePerFontAndKeepsFontsApart) {
  ClearLineMetricsCache();
  QFont base(QStringLiteral("Liberation Sans"));
  base.setPixelSize(29);
  base.setStyleStrategy(QFont::NoAntialias);
  const std::vector<std::function<void(QFont &)>> changes = {
      [](QFont &) {},
      [](QFont &font) { font.setPixelSize(55); },
      [](QFont &font) { font.setBold(true); },
      [](QFont &font) { font.setItalic(true); },
      [](QFont &font) { font.setUnderline(true); },
      [](QFont &font) { font.setStrikeOut(true); },
      [](QFont &font) { font.setFamily(QStringLiteral("DejaVu Serif")); },
      [](QFont &font) { font.setStyleStrategy(QFont::PreferDefault); },
      [](QFont &font) { font.setStretch(75); },
      [](QFont &font) { font.setStyleName(QStringLiteral("Regular")); },
  };
  int measured = 0;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < changes.size(); ++i) {
      QFont font = base;
      changes[i](font);
      for (const QString &text : {QStringLiteral("Hellas"), QStringLiteral("Rethymno Crete")}) {
        const int expected = static_cast<int>(i) * 10 + static_cast<int>(text.size());
        const TLineMetrics metrics = CachedLineMetrics(font, text, [&](bool) {
          ++measured;
          return TMeasuredLine{TLineMetrics{expected, 33}, nullptr};
        });
        EXPECT_EQ(metrics.width, expected) << "font variant " << i << ", round " << round;
      }
    }
  }
  EXPECT_EQ(measured, static_cast<int>(changes.size()) * 2) << "the second round comes from the cache";
  ClearLineMetricsCache();
}
