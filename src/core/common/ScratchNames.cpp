// Scratch names that carry their run's machine, process and start time.
#include "core/common/ScratchNames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

namespace {

// Names made here carry their owner's identity, and the same fields decide later whether that
// owner is dead. ScratchPathFor writes prefix, host hash, process number, start time and random
// letters in front of the result's name. ParseScratchName reads them back, so the two must keep
// the same order and the same dots. RemoveDeadRunsLeftovers parses each prefixed name in a folder
// and asks /proc whether that very process still runs before it deletes anything.
constexpr const char *kPrefix = ".quillcraft.";
constexpr std::size_t kNameMax = 255;

// The machine's name and the process number space as a short tag, the same for every run here.
// A run in a container or sandbox that shares the folder and the host name counts its processes
// in a space of its own, where our numbers mean nothing: its names get another tag, so that no
// run here takes its live files for a dead run's.
std::string HostTag() {
  static const std::string tag = [] {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    char space[128] = {};
    const ssize_t length = ::readlink("/proc/self/ns/pid", space, sizeof space - 1);
    return ShortHash(std::string(name) + (length > 0 ? std::string("/") + std::string(space, static_cast<std::size_t>(length)) : ""));
  }();
  return tag;
}

// The start time of a process in clock ticks after boot (field 22 of /proc/PID/stat); nothing
// when there is no such process.
std::optional<unsigned long long> ProcessStartTime(long long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!stat || !std::getline(stat, text)) {
    return std::nullopt;
  }
  // The command name in parentheses may hold spaces: count fields after its closing one.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) {
    return std::nullopt;
  }
  // The text after the parenthesis starts with field 3, hence the count from 3; field 22 is the
  // 20th word read here.
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  for (int number = 3; number <= 22 && fields >> field; ++number) {
    if (number == 22) {
      unsigned long long start = 0;
      const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), start);
      return error == std::errc() ? std::optional(start) : std::nullopt;
    }
  }
  return std::nullopt;
}

// Built once, since a process's number and start time stay the same while it runs.
const std::string &OwnRunTag() {
  static const std::string tag = HostTag() + "." + std::to_string(::getpid()) + "." +
                                 std::to_string(ProcessStartTime(::getpid()).value_or(0)) + ".";
  return tag;
}

// The fields of a scratch name: host, pid and start; false when the name is not ours.
bool ParseScratchName(const std::string &name, std::string &host, long long &pid, unsigned long long &start) {
  if (name.rfind(kPrefix, 0) != 0) {
    return false;
  }
  std::istringstream fields(name.substr(std::string(kPrefix).size()));
  std::string pidText;
  std::string startText;
  // ".quillcraft.0a1b2c3d.412.98765.Qx7bTz.movie.sup" gives host 0a1b2c3d, pid 412 and start
  // 98765. The random letters and the result's name are left unread.
  if (!std::getline(fields, host, '.') || !std::getline(fields, pidText, '.') ||
      !std::getline(fields, startText, '.')) {
    return false;
  }
  const auto pidResult = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
  const auto startResult = std::from_chars(startText.data(), startText.data() + startText.size(), start);
  // Both numbers must use up their whole text: "412x" would parse as 412, but the end pointer
  // stops at the x and the name is rejected.
  return host.size() == 8 && pidResult.ec == std::errc() && pidResult.ptr == pidText.data() + pidText.size() &&
         startResult.ec == std::errc() && startResult.ptr == startText.data() + startText.size() && pid > 0;
}

// Removes a scratch folder's files (not following links, not recursing), then the folder.
bool RemoveScratchFolder(const std::string &path) {
  DIR *folder = ::opendir(path.c_str());
  if (folder == nullptr) {
    return false;
  }
  // Names are collected first, so that the folder does not change while it is being read.
  std::vector<std::string> names;
  while (const dirent *entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  }
  ::closedir(folder);
  for (const std::string &name : names) {
    ::unlink((path + "/" + name).c_str());
  }
  // A subfolder survives the unlink calls, so rmdir fails on the non-empty folder and the result
  // is false.
  return ::rmdir(path.c_str()) == 0;
}

} // namespace

std::string ShortHash(const std::string &text) {
  std::uint32_t hash = 2166136261u;
  for (const char c : text) {
    // The cast keeps bytes of 0x80 and above from being sign-extended into the upper bits.
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  char tag[16];
  // Padded to eight digits because ParseScratchName accepts only a host of that length.
  std::snprintf(tag, sizeof tag, "%08x", hash);
  return tag;
}

std::string ScratchPathFor(const std::string &path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // One generator per thread, so threads can make names at once without a lock.
  thread_local std::mt19937_64 random{std::random_device{}()};
  const std::size_t slash = path.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string scratch = kPrefix + OwnRunTag();
  for (int i = 0; i < 6; ++i) {
    scratch += kLetters[random() % (sizeof(kLetters) - 1)];
  }
  scratch += ".";
  std::string name = path.substr(nameStart);
  if (scratch.size() + name.size() > kNameMax) {
    // With a four-digit pid and a five-digit start the scratch part takes 39 bytes, leaving 216
    // for the name. The cut drops the end of the name, extension included.
    std::size_t keep = kNameMax > scratch.size() ? kNameMax - scratch.size() : 0;
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
      --keep; // not inside a UTF-8 sequence
    }
    name.resize(keep);
  }
  return path.substr(0, nameStart) + scratch + name;
}

// Only the form is judged: names of live runs and of other machines pass too.
bool IsScratchName(const std::string &name) {
  std::string host;
  long long pid = 0;
  unsigned long long start = 0;
  return ParseScratchName(name, host, pid, start);
}

std::vector<TRemovedLeftover> RemoveDeadRunsLeftovers(const std::string &folder) {
  std::vector<TRemovedLeftover> removed;
  std::string base = folder.empty() ? std::string(".") : folder;
  // A lone "/" is kept, as stripping it would leave an empty path.
  if (base.size() > 1 && base.back() == '/') {
    base.pop_back();
  }
  DIR *listing = ::opendir(base.c_str());
  if (listing == nullptr) {
    return removed;
  }
  std::vector<std::string> names;
  while (const dirent *entry = ::readdir(listing)) {
    if (std::string(entry->d_name).rfind(kPrefix, 0) == 0) {
      names.push_back(entry->d_name);
    }
  }
  ::closedir(listing);
  for (const std::string &name : names) {
    std::string host;
    long long pid = 0;
    unsigned long long start = 0;
    // Process numbers of another machine mean nothing in this one's /proc, so its files in a
    // shared folder stay.
    if (!ParseScratchName(name, host, pid, start) || host != HostTag()) {
      continue;
    }
    const std::optional<unsigned long long> running = ProcessStartTime(pid);
    // The number alone is not enough: if pid 412 started at 98765 in the name but at 120034 now,
    // the number was reused and the file is a leftover. This run's own files match and stay.
    if (running && *running == start) {
      continue; // its run is still going
    }
    const std::string path = base + "/" + name;
    struct stat info {};
    // lstat judges a link as a link, so unlink below takes the link and not its target.
    if (::lstat(path.c_str(), &info) != 0) {
      continue;
    }
    const bool gone = S_ISDIR(info.st_mode) ? RemoveScratchFolder(path) : ::unlink(path.c_str()) == 0;
    if (gone) {
      removed.push_back({path, pid});
    }
  }
  return removed;
}
