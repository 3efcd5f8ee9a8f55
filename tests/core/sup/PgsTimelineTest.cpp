// The decoder model's timing of a stream: pictures shown on time when a player can decode them,
// moved as little as needed when it cannot, refused when they would never be seen; two windows
// for pictures that lie apart.
#include <gtest/gtest.h>

#include "core/common/Errors.h"
#include "core/job/JobPlan.h"
#include "core/sup/PgsTimeline.h"
#include "core/job/TextTimeline.h"
#include "core/sup/SupWriter.h"

namespace {

struct TSet {
  std::uint32_t pts = 0;
  std::uint32_t dts = 0;
  int objects = 0;
};

std::uint32_t Be32(const std::string &bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// The compositions of a stream: their PTS, DTS and object counts.
std::vector<TSet> Compositions(const std::string &stream) {
  std::vector<TSet> sets;
  for (std::size_t at = 0; at + 13 <= stream.size();) {
    const std::size_t size =
        static_cast<unsigned char>(stream[at + 11]) << 8 | static_cast<unsigned char>(stream[at + 12]);
    if (static_cast<unsigned char>(stream[at + 10]) == 0x16) {
      sets.push_back({Be32(stream, at + 2), Be32(stream, at + 6), static_cast<unsigned char>(stream[at + 13 + 10])});
    }
    at += 13 + size;
  }
  return sets;
}

TPgsObject Object(int width, int height) {
  return {0, 0, width, height, std::string("\0\0", 2), false};
}

TEST(PgsTimeline, EverySetIsDecodedAfterThePreviousOneIsShown) {
  const std::uint32_t frame = 3754; // one frame at 23.976 fps, in ticks
  struct Case {
    const char *name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> times; // start, end of each picture
    int width;
    int height;
    std::vector<std::uint32_t> lateTicks; // how late each picture is shown
    bool refused;
  };
  // At 1080 lines the plane is cleared in 5832 ticks while the object decodes; then its window is
  // drawn: a 1000 x 100 picture takes 5832 + 282 = 6114 ticks, 1920 x 200 5832 + 1080 = 6912,
  // 1920 x 400 5832 + 2160 = 7992. A cleared 1920 x 200 window takes 1080.
  const Case cases[] = {
      {"apart", {{90000, 180000}, {270000, 360000}}, 1000, 100, {0, 0}, false},
      {"the first at the film's start", {{0, 90000}}, 1000, 100, {6114}, false},
      {"back to back", {{90000, 180000}, {180000, 270000}}, 1000, 100, {0, 0}, false},
      {"one frame apart", {{90000, 180000}, {180000 + frame, 270000}}, 1920, 200, {0, 6912 - frame}, false},
      {"one frame long, back to back",
       {{90000, 90000 + frame}, {90000 + frame, 90000 + 2 * frame}},
       1920,
       400,
       {0},
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TPgsTimeline timeline(1920, 1080);
    std::string stream;
    bool refused = false;
    try {
      int number = 0;
      for (const auto &[start, end] : c.times) {
        timeline.Show(stream, start, end, {Object(c.width, c.height)}, {}, "film.srt", ++number, "times");
      }
      timeline.Finish(stream);
    } catch (const TFormatError &error) {
      refused = true;
      EXPECT_EQ(error.Place().entry, 2);
      EXPECT_NE(error.Reason().find("to decode its picture"), std::string::npos) << error.Reason();
    }
    EXPECT_EQ(refused, c.refused);
    if (refused) {
      continue;
    }
    std::vector<std::uint32_t> late(c.times.size(), 0);
    for (const TPgsLateShow &show : timeline.LateShows()) {
      late[static_cast<std::size_t>(show.number - 1)] = show.lateTicks;
    }
    EXPECT_EQ(late, c.lateTicks);
    // Whatever was moved, the model holds: DTS <= PTS, and each set decoded after the one before.
    const std::vector<TSet> sets = Compositions(stream);
    ASSERT_FALSE(sets.empty());
    for (std::size_t i = 0; i < sets.size(); ++i) {
      EXPECT_LE(sets[i].dts, sets[i].pts) << i;
      if (i > 0) {
        EXPECT_GE(sets[i].dts, sets[i - 1].pts) << i;
      }
    }
  }
}

TEST(PgsTimeline, LatePicturesAreNamedInOneWarning) {
  EXPECT_EQ(PgsLateShowsWarning("f.srt", {}), "");
  EXPECT_EQ(PgsLateShowsWarning("f.srt", {{4, "00:00:01,000 --> 00:00:02,000", 900}}),
            "f.srt: entry 4 (00:00:01,000 --> 00:00:02,000) is shown 10 ms late: a player needs that long to decode "
            "its picture after the one before");
  EXPECT_EQ(PgsLateShowsWarning("f.srt", {{4, "a", 900}, {9, "b", 1900}, {12, "c", 90}, {20, "d", 90}}),
            "f.srt: entries 4, 9, 12 and 1 more are shown up to 22 ms late: a player needs that long to decode their "
            "pictures after the ones before");
}

TEST(SupParts, PicturesApartGetAWindowEachAndTouchingOnesShareOne) {
  TPlannedEntry entry;
  TPlannedBlock bottom;
  bottom.number = 1;
  bottom.place = {600, 900, 1300, 1020};
  TPlannedBlock top;
  top.number = 2;
  top.place = {700, 60, 1200, 160};
  entry.blocks = {bottom, top};
  entry.place = {600, 60, 1300, 1020};
  std::vector<TSupPart> parts = SupPartsOf(entry);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].place, top.place);
  EXPECT_EQ(parts[1].place, bottom.place);

  // Stacked entries that touch (one above the other at the bottom) stay one picture.
  TPlannedBlock above;
  above.number = 3;
  above.place = {650, 780, 1250, 899};
  entry.blocks = {bottom, above};
  entry.place = {600, 780, 1300, 1020};
  parts = SupPartsOf(entry);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].place, entry.place);
  EXPECT_EQ(parts[0].blocks.size(), 2u);
}

} // namespace
