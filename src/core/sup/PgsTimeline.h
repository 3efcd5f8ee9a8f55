// The display sets of a stream, one picture after another, timed so that a player following the
// decoder model has each picture decoded when it is due: a set is decoded only after the one
// before it is presented, and takes PgsDecodeTicks to decode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/sup/PgsSegments.h"

// A picture shown later than asked, so that it could be decoded in time.
struct TPgsLateShow {
  int number = 0;   // as given to Show
  std::string when; // as given to Show
  std::uint32_t lateTicks = 0;
};

class TPgsTimeline {
public:
  TPgsTimeline(int frameWidth, int frameHeight) : m_frameWidth(frameWidth), m_frameHeight(frameHeight) {}

  // Appends to out the clearing of the picture before (when it ends before startTicks) and the
  // display set showing objects (one or two, each in a window of its own rectangle) from
  // startTicks to endTicks. A set that cannot be decoded by its time is shown as soon as it can
  // be (recorded in LateShows()); one that could not be shown before its end throws TFormatError
  // placed at entry `number` of fileName. `name` says what is shown, for that message.
  void Show(std::string &out, std::uint32_t startTicks, std::uint32_t endTicks, std::vector<TPgsObject> objects,
            const std::vector<TPgsPaletteEntry> &palette, const std::string &fileName, int number,
            const std::string &when);
  // Appends the clearing of the last picture.
  void Finish(std::string &out);

  const std::vector<TPgsLateShow> &LateShows() const { return m_late; }

private:
  void AppendClear(std::string &out, std::uint32_t ticks);

  int m_frameWidth;
  int m_frameHeight;
  std::uint16_t m_compositionNumber = 0;
  bool m_anySet = false;
  std::uint32_t m_lastPts = 0; // the presentation time of the last set written
  // The picture on screen and when it ends.
  bool m_showing = false;
  std::uint32_t m_showingEnds = 0;
  std::vector<TPgsObject> m_showingWindows;
  std::vector<TPgsLateShow> m_late;
};

// The warning of the late pictures of a file: "FILE: entries 4, 9 and 12 are shown up to 24 ms
// late, ..."; empty text when none was late.
std::string PgsLateShowsWarning(const std::string &fileName, const std::vector<TPgsLateShow> &late);
