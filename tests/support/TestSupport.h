// Helpers shared by the tests: data paths, scratch folders, running the command-line program.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/common/MessageSink.h"

namespace qctest {

// A SubRip film of `entries` two-line entries, one every two seconds: long enough that converting
// it takes a while.
std::string LongSubRip(int entries);

// The names of the entries of a folder (not recursing, links not followed).
std::set<std::string> NamesIn(const std::filesystem::path &folder);

// tests/data (from QC_TEST_DATA).
std::filesystem::path DataDir();

// A fresh empty folder under the system's temporary folder, removed when the object goes.
class TScratchDir {
public:
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir &) = delete;
  TScratchDir &operator=(const TScratchDir &) = delete;
  const std::filesystem::path &Path() const { return m_path; }
  // Writes bytes to a file in the folder and returns its path.
  std::filesystem::path Write(const std::string &name, const std::string &bytes) const;

private:
  std::filesystem::path m_path;
};

std::string ReadBytes(const std::filesystem::path &file);

struct TRunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A program started with arguments (no shell), its stdout and stderr captured; killed and
// waited for when the object goes.
class TRunningProgram {
public:
  TRunningProgram(const std::string &program, const std::vector<std::string> &args);
  ~TRunningProgram();
  TRunningProgram(const TRunningProgram &) = delete;
  TRunningProgram &operator=(const TRunningProgram &) = delete;
  int Pid() const { return m_pid; }
  void Signal(int signalNumber);
  // Waits for the end; the exit code is 128 + the signal for a program a signal ended.
  TRunResult Wait();

private:
  int m_pid = 0;
  int m_outFd = -1;
  int m_errFd = -1;
};

// Runs a program with arguments (no shell), capturing stdout and stderr.
TRunResult RunProgram(const std::string &program, const std::vector<std::string> &args);
// The quillcraft-cli to run (QC_CLI).
std::string CliPath();
// Runs quillcraft-cli (from QC_CLI).
TRunResult RunCli(const std::vector<std::string> &args);
// True when a program is on PATH.
bool HaveProgram(const std::string &program);

// Records every message instead of showing it; AskYesNo answers with m_answer.
class TRecordingSink : public IMessageSink {
public:
  void ShowMessage(const std::string &text) override { m_messages.push_back(text); }
  void ShowError(const std::string &caption, const std::string &text) override {
    m_errors.push_back(caption + "|" + text);
  }
  bool AskYesNo(const std::string &text) override {
    m_questions.push_back(text);
    return m_answer;
  }
  std::vector<std::string> m_messages;
  std::vector<std::string> m_errors;
  std::vector<std::string> m_questions;
  bool m_answer = false;
};

} // namespace qctest
