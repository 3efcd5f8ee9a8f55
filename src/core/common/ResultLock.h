// The lock that decides which of two runs writes a result: a lock on a small file named after
// the result, beside it, so that runs started from any folder meet on it.
#pragma once

#include <string>

class TResultLock {
public:
  // Tries to take the lock of `result` (a path without the lock's own suffix); Held() says
  // whether it was taken. TFileError when the lock file cannot be made (a folder that cannot be
  // written, something else in the way).
  explicit TResultLock(const std::string &result);
  // Gives the lock up and removes its file.
  ~TResultLock();
  TResultLock(const TResultLock &) = delete;
  TResultLock &operator=(const TResultLock &) = delete;

  bool Held() const { return m_file >= 0; }
  const std::string &LockPath() const { return m_lockPath; }

private:
  std::string m_lockPath;
  int m_file = -1;
};

// The lock file of a result: ".NAME.lock" beside it (a long NAME cut and followed by a hash).
std::string ResultLockPath(const std::string &result);
// What a front end says when another run holds the lock of `result`.
std::string ResultBusyMessage(const std::string &result);
