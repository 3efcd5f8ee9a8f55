// Test helpers: scratch folders, file bytes, running programs without a shell.
#include "support/TestSupport.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Gives tests throwaway folders, raw file contents and child processes whose output can be
// checked. A child is spawned with its output sent to unnamed temporary files; waiting for it
// reaps the process first and only then reads those files from the start. The process id doubles
// as state: above zero there is a child to signal and reap, zero means none, and destruction kills
// whatever is still running. Environment variables choose the data folder and the command-line
// program, with fixed defaults when unset.
extern char **environ;

namespace qctest {

std::string LongSubRip(int entries) {
  std::string text;
  for (int n = 1; n <= entries; ++n) {
    const int start = n * 2;
    char times[64];
    // Entry 1 runs from 00:00:02,000 to 00:00:02,500, and entry 1800 starts at second 3600,
    // written 01:00:00,000.
    std::snprintf(times, sizeof times, "%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\n", start / 3600, start / 60 % 60,
                  start % 60, start / 3600, start / 60 % 60, start % 60);
    text += std::to_string(n) + "\n" + times + "Entry number " + std::to_string(n) +
            " of the long film\nand its second line\n\n";
  }
  return text;
}

std::set<std::string> NamesIn(const std::filesystem::path &folder) {
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::filesystem::path DataDir() {
  const char *dir = std::getenv("QC_TEST_DATA");
  return dir ? std::filesystem::path(dir) : std::filesystem::path("tests/data");
}

TScratchDir::TScratchDir() {
  std::random_device random;
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("qctest-" + std::to_string(random()));
    // False means the name is already taken, so another number is tried; other failures throw from
    // here.
    if (std::filesystem::create_directory(candidate)) {
      m_path = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch folder");
}

TScratchDir::~TScratchDir() {
  std::error_code ignored;
  // A test may have taken away the owner's rights on the folder, which would stop its removal. The
  // error-code overloads keep the destructor from throwing.
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TScratchDir::Write(const std::string &name, const std::string &bytes) const {
  auto file = m_path / name;
  // The name may contain subfolders, as in "a/b.srt", so these are made first.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::string ReadBytes(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + file.string());
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

namespace {

std::string ReadAll(int fd) {
  std::string text;
  std::array<char, 65536> buffer{};
  ssize_t n = 0;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return text;
}

} // namespace

TRunningProgram::TRunningProgram(const std::string &program, const std::vector<std::string> &args) {
  // stdout and stderr go to temporary files so a large output cannot block the child.
  char outName[] = "/tmp/qcrun-out-XXXXXX";
  char errName[] = "/tmp/qcrun-err-XXXXXX";
  m_outFd = mkstemp(outName);
  m_errFd = mkstemp(errName);
  // The files lose their names at once but live on through the open descriptors, so nothing is
  // left behind even if the test crashes.
  unlink(outName);
  unlink(errName);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, m_outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, m_errFd, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char *> argv;
  // The pointers borrow the caller's strings, which outlive the spawn call; the list must end with
  // a null.
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const auto &arg : args) {
    argv.push_back(const_cast<char *>(arg.c_str()));
  }
  argv.push_back(nullptr);
  if (posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    // With no child, Wait skips the reaping and returns exit code -1.
    m_pid = 0;
  }
  posix_spawn_file_actions_destroy(&actions);
}

TRunningProgram::~TRunningProgram() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    Wait();
  }
  close(m_outFd);
  close(m_errFd);
}

void TRunningProgram::Signal(int signalNumber) {
  if (m_pid > 0) {
    kill(m_pid, signalNumber);
  }
}

TRunResult TRunningProgram::Wait() {
  TRunResult result;
  if (m_pid > 0) {
    int status = 0;
    waitpid(m_pid, &status, 0);
    // Once reaped, the id may be reused by the system, so it is cleared to keep Signal and the
    // destructor off a stranger's process.
    m_pid = 0;
    // A child ended by SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // The child's duplicated descriptors share their file offset with these, so it stands after the
  // written output and must be rewound.
  lseek(m_outFd, 0, SEEK_SET);
  lseek(m_errFd, 0, SEEK_SET);
  result.out = ReadAll(m_outFd);
  result.err = ReadAll(m_errFd);
  return result;
}

TRunResult RunProgram(const std::string &program, const std::vector<std::string> &args) {
  TRunningProgram running(program, args);
  return running.Wait();
}

std::string CliPath() {
  const char *cli = std::getenv("QC_CLI");
  return cli ? cli : "quillcraft-cli";
}

TRunResult RunCli(const std::vector<std::string> &args) {
  return RunProgram(CliPath(), args);
}

bool HaveProgram(const std::string &program) {
  const char *path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

} // namespace qctest
