// Items worked on by all cores and handed back one by one in their own order.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The number of threads that work on items at once: one per core the system reports (at least 1).
unsigned WorkerThreadCount();

// Items that only come one after the other, worked on by all cores and handed back in their own
// order: produce() gives the next item or nothing at the end, and is called on one thread at a
// time, in order (so an item that depends on what came before it, such as a renderer that keeps
// state from one picture to the next, sees the same sequence however many threads run);
// work(input) runs on the workers and consume(i, result) on the calling thread in the order 0, 1,
// 2 ...; at most `ahead` results wait for consume. An exception from produce or work for item i
// is thrown from this call when consume's turn reaches i; one from consume at once. Either way
// the workers stop and are joined first. With one thread there are no threads at all.
template <typename TInput, typename TResult>
void RunInOrderProduced(const std::function<std::optional<TInput>()> &produce,
                        const std::function<TResult(TInput &&)> &work,
                        const std::function<void(std::size_t, TResult &&)> &consume,
                        unsigned threads = WorkerThreadCount(), std::size_t ahead = 0) {
  threads = std::max(threads, 1u);
  if (threads == 1) {
    for (std::size_t i = 0;; ++i) {
      std::optional<TInput> input = produce();
      if (!input) {
        return;
      }
      consume(i, work(std::move(*input)));
    }
  }
  if (ahead == 0) {
    ahead = 4 * std::size_t{threads};
  }
  ahead = std::max<std::size_t>(ahead, threads);
  struct TSlot {
    std::optional<TResult> result;
    std::exception_ptr error;
    bool ready = false;
  };
  std::vector<TSlot> waiting(ahead);
  std::mutex producing; // held while an item is produced, so that items come in order
  std::mutex mutex;
  std::condition_variable itemReady;
  std::condition_variable slotFreed;
  std::size_t produced = 0;     // items produced so far (under `producing`)
  std::size_t nextConsumed = 0; // under `mutex`
  std::size_t total = static_cast<std::size_t>(-1); // known once produce has said there is no more
  bool stopping = false;

  const auto workerLoop = [&] {
    for (;;) {
      std::optional<TInput> input;
      std::size_t item = 0;
      std::exception_ptr error;
      {
        std::lock_guard produceLock(producing);
        {
          std::unique_lock lock(mutex);
          slotFreed.wait(lock, [&] { return stopping || produced >= total || produced < nextConsumed + ahead; });
          if (stopping || produced >= total) {
            return;
          }
        }
        item = produced;
        try {
          input = produce();
        } catch (...) {
          error = std::current_exception();
        }
        if (!input && !error) {
          {
            std::lock_guard lock(mutex);
            total = item;
          }
          itemReady.notify_all();
          slotFreed.notify_all();
          return;
        }
        ++produced;
      }
      std::optional<TResult> result;
      if (!error) {
        try {
          result.emplace(work(std::move(*input)));
        } catch (...) {
          error = std::current_exception();
        }
      }
      {
        std::lock_guard lock(mutex);
        TSlot &slot = waiting[item % ahead];
        slot.result = std::move(result);
        slot.error = error;
        slot.ready = true;
        if (error) {
          total = std::min(total, item + 1);
        }
      }
      itemReady.notify_all();
      if (error) {
        slotFreed.notify_all();
      }
    }
  };

  std::vector<std::thread> workers;
  const auto stopAndJoin = [&] {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    slotFreed.notify_all();
    for (std::thread &worker : workers) {
      worker.join();
    }
    workers.clear();
  };
  try {
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back(workerLoop);
    }
    for (std::size_t i = 0;; ++i) {
      std::optional<TResult> result;
      {
        std::unique_lock lock(mutex);
        TSlot &slot = waiting[i % ahead];
        itemReady.wait(lock, [&] { return slot.ready || i >= total; });
        if (!slot.ready) {
          break;
        }
        if (slot.error) {
          std::rethrow_exception(slot.error);
        }
        result = std::move(slot.result);
        slot = TSlot{};
        ++nextConsumed;
      }
      slotFreed.notify_all();
      consume(i, std::move(*result));
    }
  } catch (...) {
    stopAndJoin();
    throw;
  }
  stopAndJoin();
}

// Runs work(i) for every i from 0 to count - 1 on `threads` worker threads, and hands each result
// to consume(i, result) on the calling thread in the order 0, 1, 2 ...; so whatever consume
// writes comes out as a serial loop would write it. At most `ahead` results wait for consume at
// once, which bounds the memory held. With one thread (or one item) there are no threads at all:
// work and consume alternate on the calling thread.
//
// An exception from work(i) is thrown from this call when consume's turn reaches i (the results
// before i are consumed first, so an error is reported for the same item as in a serial loop);
// an exception from consume is thrown at once. Either way the workers stop taking items and are
// joined before the exception leaves.
template <typename TResult>
void RunInOrder(std::size_t count, const std::function<TResult(std::size_t)> &work,
                const std::function<void(std::size_t, TResult &&)> &consume, unsigned threads = WorkerThreadCount(),
                std::size_t ahead = 0) {
  threads = static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), count));
  std::size_t next = 0;
  RunInOrderProduced<std::size_t, TResult>(
      [&next, count]() -> std::optional<std::size_t> {
        return next < count ? std::optional<std::size_t>(next++) : std::nullopt;
      },
      [&work](std::size_t &&index) { return work(index); }, consume, threads, ahead);
}

// RunInOrder over groups of `group` consecutive items, each group one hand-over between threads:
// for items too small to be worth a hand-over each. Results and errors come as RunInOrder gives
// them: an exception from work(i) is thrown once every result before i has been consumed.
template <typename TResult>
void RunInOrderGrouped(std::size_t count, std::size_t group, const std::function<TResult(std::size_t)> &work,
                       const std::function<void(std::size_t, TResult &&)> &consume,
                       unsigned threads = WorkerThreadCount()) {
  group = std::max<std::size_t>(group, 1);
  struct TGroupResults {
    std::vector<TResult> results;
    std::exception_ptr error; // from the item after the last result
  };
  RunInOrder<TGroupResults>(
      (count + group - 1) / group,
      [&](std::size_t index) {
        TGroupResults done;
        const std::size_t first = index * group;
        try {
          for (std::size_t i = first; i < std::min(count, first + group); ++i) {
            done.results.push_back(work(i));
          }
        } catch (...) {
          done.error = std::current_exception();
        }
        return done;
      },
      [&](std::size_t index, TGroupResults &&done) {
        for (std::size_t k = 0; k < done.results.size(); ++k) {
          consume(index * group + k, std::move(done.results[k]));
        }
        if (done.error) {
          std::rethrow_exception(done.error);
        }
      },
      threads);
}
