// Ordered work: results consumed in item order whatever the threads, bounded look-ahead, errors
// reported at their own item.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/common/OrderedWork.h"

namespace {

struct TRun {
  unsigned threads;
  std::size_t ahead;
};

const TRun kRuns[] = {{1, 0}, {2, 0}, {2, 2}, {4, 5}, {8, 0}};

} // namespace

TEST(RunInOrder, ConsumesEveryResultInItemOrderWithBoundedLookAhead) {
  for (const TRun &run : kRuns) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{200}}) {
      std::atomic<std::size_t> started{0};
      std::atomic<std::size_t> consumedCount{0};
      std::atomic<std::size_t> mostAhead{0};
      std::vector<std::size_t> consumed;
      RunInOrder<std::string>(
          count,
          [&](std::size_t i) {
            const std::size_t ahead = ++started - consumedCount;
            std::size_t seen = mostAhead;
            while (ahead > seen && !mostAhead.compare_exchange_weak(seen, ahead)) {
            }
            // Uneven work, so later items often finish first.
            volatile unsigned spin = 0;
            for (unsigned k = 0; k < (i % 7) * 2000; ++k) {
              spin = spin + k;
            }
            return "item " + std::to_string(i);
          },
          [&](std::size_t i, std::string &&result) {
            EXPECT_EQ(result, "item " + std::to_string(i));
            consumed.push_back(i);
            ++consumedCount;
          },
          run.threads, run.ahead);
      std::vector<std::size_t> expected(count);
      for (std::size_t i = 0; i < count; ++i) {
        expected[i] = i;
      }
      EXPECT_EQ(consumed, expected) << run.threads << " threads, " << count << " items";
      const std::size_t bound =
          run.threads <= 1 ? 1 : std::max<std::size_t>(run.ahead ? run.ahead : 4 * run.threads, run.threads);
      // A worker may start one item past the bound just as consume frees a slot.
      EXPECT_LE(mostAhead.load(), bound + 1) << run.threads << " threads, " << count << " items";
    }
  }
}

TEST(RunInOrder, AWorkErrorComesAfterTheItemsBeforeItAndStopsTheRest) {
  for (const TRun &run : kRuns) {
    std::vector<std::size_t> consumed;
    std::atomic<std::size_t> worked{0};
    try {
      RunInOrder<int>(
          1000,
          [&](std::size_t i) {
            ++worked;
            if (i == 37 || i == 41) {
              throw std::runtime_error("item " + std::to_string(i) + " failed");
            }
            return static_cast<int>(i);
          },
          [&](std::size_t i, int &&) { consumed.push_back(i); }, run.threads, run.ahead);
      ADD_FAILURE() << "no error with " << run.threads << " threads";
    } catch (const std::runtime_error &error) {
      EXPECT_STREQ(error.what(), "item 37 failed") << run.threads << " threads";
    }
    EXPECT_EQ(consumed.size(), 37u) << run.threads << " threads";
    EXPECT_LT(worked.load(), 200u) << run.threads << " threads";
  }
}

TEST(RunInOrder, AConsumeErrorLeavesAtOnce) {
  for (const TRun &run : kRuns) {
    std::size_t consumed = 0;
    EXPECT_THROW(RunInOrder<int>(
                     1000, [](std::size_t i) { return static_cast<int>(i); },
                     [&](std::size_t i, int &&) {
                       ++consumed;
                       if (i == 5) {
                         throw std::logic_error("stop");
                       }
                     },
                     run.threads, run.ahead),
                 std::logic_error);
    EXPECT_EQ(consumed, 6u) << run.threads << " threads";
  }
}

// Grouped hand-overs keep the order, and an error still comes after every result before it.
TEST(RunInOrderGrouped, KeepsOrderAndTheErrorsPlaceAcrossGroupSizes) {
  for (const std::size_t group : {std::size_t{1}, std::size_t{8}, std::size_t{64}, std::size_t{5000}}) {
    for (const unsigned threads : {1u, 3u}) {
      std::vector<std::size_t> consumed;
      RunInOrderGrouped<std::size_t>(
          1001, group, [](std::size_t i) { return i * 2; },
          [&](std::size_t i, std::size_t &&result) {
            EXPECT_EQ(result, i * 2);
            consumed.push_back(i);
          },
          threads);
      ASSERT_EQ(consumed.size(), 1001u) << group;
      EXPECT_TRUE(std::is_sorted(consumed.begin(), consumed.end())) << group;

      consumed.clear();
      EXPECT_THROW(RunInOrderGrouped<std::size_t>(
                       1001, group,
                       [](std::size_t i) {
                         if (i == 37) {
                           throw std::runtime_error("item 37 failed");
                         }
                         return i;
                       },
                       [&](std::size_t i, std::size_t &&) { consumed.push_back(i); }, threads),
                   std::runtime_error);
      EXPECT_EQ(consumed.size(), 37u) << group << " per group, " << threads << " threads";
    }
  }
}

TEST(WorkerThreadCount, IsAtLeastOne) {
  EXPECT_GE(WorkerThreadCount(), 1u);
}
