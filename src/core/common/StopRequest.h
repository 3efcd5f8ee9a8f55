// A stop asked for by a signal: work checks for it at safe points and unwinds, removing its files.
#pragma once

#include "core/common/Errors.h"

// Raised at a safe point after a stop was asked for; carries the signal's number.
class TStopRequested : public TQuillcraftError {
public:
  explicit TStopRequested(int signalNumber);
  int SignalNumber() const { return m_signalNumber; }

private:
  int m_signalNumber;
};

// Records a stop; safe to call from a signal handler. The first signal asked for is kept.
void RequestStop(int signalNumber) noexcept;
// The signal of the stop asked for, 0 when none was.
int StopSignal() noexcept;
// Forgets the stop asked for, once the work it was meant for has unwound (the window stops one
// job and goes on running).
void ClearStopRequest() noexcept;
// Throws TStopRequested when a stop was asked for.
void ThrowIfStopRequested();

// Counts the work that leaves files behind when it is cut off (scratch files, a job folder):
// while any is alive, a signal handler should only ask for a stop and let the work unwind.
class TStopDeferral {
public:
  TStopDeferral() noexcept;
  ~TStopDeferral();
  TStopDeferral(const TStopDeferral &) = delete;
  TStopDeferral &operator=(const TStopDeferral &) = delete;
};
// True while a TStopDeferral is alive; safe to call from a signal handler.
bool StopIsDeferred() noexcept;
