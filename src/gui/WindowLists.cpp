// The item texts of the main window's lists, from the render settings' tables.
#include "gui/WindowLists.h"

#include <algorithm>
#include <span>

#include "core/render/NameTables.h"

namespace {

// Turns the render settings' tables into lists of strings in table order, so an index into a list
// is also an index into its table. Each list is built on the first call and kept in a
// function-local static, so the returned reference stays valid for later callers. The default
// indices are found by searching these lists for the default's text, so they follow the tables
// when rows are added or moved.
std::vector<std::string> NumberItems(std::span<const int> numbers) {
  std::vector<std::string> items;
  for (int number : numbers) {
    items.push_back(std::to_string(number));
  }
  return items;
}

template <typename TRow> std::vector<std::string> NameItems(std::span<const TRow> rows) {
  std::vector<std::string> items;
  for (const TRow &row : rows) {
    items.emplace_back(row.name);
  }
  return items;
}

// Gives the first match, or -1 when no item equals the text exactly.
int IndexOf(const std::vector<std::string> &items, const std::string &item) {
  const auto found = std::find(items.begin(), items.end(), item);
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

} // namespace

const std::vector<std::string> &FrameRateItems() {
  static const std::vector<std::string> items = NumberItems(FrameRates());
  return items;
}

const std::vector<std::string> &FontSizeItems() {
  static const std::vector<std::string> items = NumberItems(FontSizes());
  return items;
}

const std::vector<std::string> &CharsetItems() {
  static const std::vector<std::string> items = NameItems(CharsetNames());
  return items;
}

const std::vector<std::string> &StyleItems() {
  static const std::vector<std::string> items = NameItems(StyleNames());
  return items;
}

const std::vector<std::string> &OutlineWidthItems() {
  static const std::vector<std::string> items = NumberItems(OutlineWidths());
  return items;
}

int DefaultFrameRateIndex() {
  return IndexOf(FrameRateItems(), std::to_string(kDefaultFrameRate));
}
int DefaultFontSizeIndex() {
  return IndexOf(FontSizeItems(), std::to_string(kDefaultFontSize));
}
int DefaultCharsetIndex() {
  return IndexOf(CharsetItems(), kDefaultCharsetName);
}
int DefaultStyleIndex() {
  return IndexOf(StyleItems(), kDefaultStyleName);
}
int DefaultOutlineWidthIndex() {
  return IndexOf(OutlineWidthItems(), std::to_string(kDefaultOutlineWidth));
}

// The range test runs first, so an index of -1 gives false without reaching the table.
bool IsNtscFrameRateIndex(int index) {
  const auto rates = FrameRates();
  return index >= 0 && index < static_cast<int>(rates.size()) && !IsPalFrameRate(rates[index]);
}
