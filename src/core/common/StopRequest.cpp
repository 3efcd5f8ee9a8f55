// A stop asked for by a signal: work checks for it at safe points and unwinds, removing its files.
#include "core/common/StopRequest.h"

#include <atomic>
#include <string>

namespace {

std::atomic<int> g_stopSignal{0};
std::atomic<int> g_deferrals{0};

static_assert(std::atomic<int>::is_always_lock_free, "the stop state is read in signal handlers");

} // namespace

TStopRequested::TStopRequested(int signalNumber)
    : TQuillcraftError("Stopped by signal " + std::to_string(signalNumber)), m_signalNumber(signalNumber) {}

void RequestStop(int signalNumber) noexcept {
  int none = 0;
  g_stopSignal.compare_exchange_strong(none, signalNumber);
}

int StopSignal() noexcept {
  return g_stopSignal.load();
}

void ClearStopRequest() noexcept {
  g_stopSignal.store(0);
}

void ThrowIfStopRequested() {
  const int signalNumber = g_stopSignal.load();
  if (signalNumber != 0) {
    throw TStopRequested(signalNumber);
  }
}

TStopDeferral::TStopDeferral() noexcept {
  g_deferrals.fetch_add(1);
}

TStopDeferral::~TStopDeferral() {
  g_deferrals.fetch_sub(1);
}

bool StopIsDeferred() noexcept {
  return g_deferrals.load() > 0;
}
