// Display sets timed by the decoder model.
#include "core/sup/PgsTimeline.h"

#include <algorithm>

#include "core/common/Errors.h"

namespace {

constexpr std::uint32_t kTicksPerMs = 90;

std::string MsText(std::uint32_t ticks) {
  return std::to_string((ticks + kTicksPerMs - 1) / kTicksPerMs) + " ms";
}

} // namespace

void TPgsTimeline::AppendClear(std::string &out, std::uint32_t ticks) {
  TPgsDisplaySet set;
  set.ptsTicks = ticks;
  set.compositionNumber = m_compositionNumber++;
  set.frameWidth = m_frameWidth;
  set.frameHeight = m_frameHeight;
  set.windows = m_showingWindows;
  AppendPgsDisplaySet(out, set);
  m_lastPts = ticks;
  m_showing = false;
}

void TPgsTimeline::Show(std::string &out, std::uint32_t startTicks, std::uint32_t endTicks,
                        std::vector<TPgsObject> objects, const std::vector<TPgsPaletteEntry> &palette,
                        const std::string &fileName, int number, const std::string &when) {
  TPgsDisplaySet set;
  set.frameWidth = m_frameWidth;
  set.frameHeight = m_frameHeight;
  for (const TPgsObject &object : objects) {
    set.windows.push_back({object.x, object.y, object.width, object.height, {}, false});
  }
  set.objects = std::move(objects);
  set.palette = palette;
  const std::uint32_t decode = PgsDecodeTicks(set);
  if (m_showing && m_showingEnds < startTicks) {
    // The clearing, too, waits for the set before it; when it could not come before this picture,
    // this picture replaces the one on screen instead.
    TPgsDisplaySet clear;
    clear.windows = m_showingWindows;
    const std::uint32_t clearAt = std::max(m_showingEnds, m_lastPts + PgsDecodeTicks(clear));
    if (clearAt < startTicks) {
      AppendClear(out, clearAt);
    }
  }
  const std::uint32_t earliest = (m_anySet ? m_lastPts : 0) + decode;
  const std::uint32_t shownAt = std::max(startTicks, earliest);
  if (shownAt >= endTicks) {
    throw TFormatError("No Blu-ray subtitle stream was made", TErrorPlace::Entry(fileName, number, when),
                       "a player needs " + MsText(decode) +
                           " to decode its picture after the one before, so it would end before it could be shown; a "
                           "smaller picture (a smaller font, fewer lines) or a longer entry lets it be shown");
  }
  if (shownAt > startTicks) {
    m_late.push_back({number, when, shownAt - startTicks});
  }
  set.ptsTicks = shownAt;
  set.compositionNumber = m_compositionNumber++;
  AppendPgsDisplaySet(out, set);
  m_anySet = true;
  m_lastPts = shownAt;
  m_showing = true;
  m_showingEnds = endTicks;
  m_showingWindows = set.windows;
}

void TPgsTimeline::Finish(std::string &out) {
  if (m_showing) {
    TPgsDisplaySet clear;
    clear.windows = m_showingWindows;
    AppendClear(out, std::max(m_showingEnds, m_lastPts + PgsDecodeTicks(clear)));
  }
}

std::string PgsLateShowsWarning(const std::string &fileName, const std::vector<TPgsLateShow> &late) {
  if (late.empty()) {
    return {};
  }
  std::uint32_t most = 0;
  for (const TPgsLateShow &show : late) {
    most = std::max(most, show.lateTicks);
  }
  constexpr std::size_t kNamed = 3;
  std::string numbers;
  const std::size_t named = std::min(late.size(), kNamed);
  for (std::size_t i = 0; i < named; ++i) {
    const bool last = i + 1 == named && late.size() <= kNamed;
    numbers += (i == 0 ? "" : last ? " and " : ", ") + std::to_string(late[i].number);
  }
  if (late.size() > kNamed) {
    numbers += " and " + std::to_string(late.size() - kNamed) + " more";
  }
  if (late.size() == 1) {
    return fileName + ": entry " + numbers + " (" + late.front().when + ") is shown " + MsText(most) +
           " late: a player needs that long to decode its picture after the one before";
  }
  return fileName + ": entries " + numbers + " are shown up to " + MsText(most) +
         " late: a player needs that long to decode their pictures after the ones before";
}
