// libFuzzer target for the subtitle readers: the input becomes a .srt or .sub file and is loaded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/common/Errors.h"
#include "core/subtitle/Subtitle.h"

namespace {

// One file per process and extension in the temporary folder (TMPDIR; a memory file system
// such as /dev/shm is fastest), rewritten for every input.
std::string FuzzFileName(bool srt) {
  const std::string name = "fuzz_subtitle_readers_" + std::to_string(::getpid()) + (srt ? ".srt" : ".sub");
  return (std::filesystem::temp_directory_path() / name).string();
}

// Removes the two files when the fuzzer ends.
struct TFuzzFileCleanup {
  ~TFuzzFileCleanup() {
    std::remove(FuzzFileName(true).c_str());
    std::remove(FuzzFileName(false).c_str());
  }
} fuzzFileCleanup;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte chooses the extension; the rest is the file.
  const bool srt = (data[0] & 1) == 0;
  const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
  const std::string fileName = FuzzFileName(srt);
  FILE *file = std::fopen(fileName.c_str(), "wb");
  if (file == nullptr) {
    return 0;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);

  TSubtitle document;
  try {
    document.LoadFromFile(fileName, true, data[0] & 2 ? 23.976 : 25.0, 0);
  } catch (const TConvertError &) {
  }
  for (const int outside : {0, document.Count() + 1}) {
    const SubtitleLine line = document.GetLine(outside);
    if (line.StartFrame != 0 || line.EndFrame != 0 || !line.Text1.empty()) {
      __builtin_trap(); // outside the entries there is only the empty entry
    }
  }

  // The pieces on their own, with the same bytes.
  TSubtitle::StripTags(bytes);
  TSubtitle::ParseMicroDvdLine(bytes);
  if (TSubtitle::IsTimeLine(bytes)) {
    try {
      TSubtitle::TimeToFrames(bytes.substr(0, 12), 29.97);
    } catch (const TConvertError &) {
    }
  }
  return 0;
}
