// libFuzzer target for the stream checker: the bytes as a Blu-ray stream, and split at their
// first NUL into a VobSub index and its picture stream. It must never fail on any input, only
// report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/verify/StreamVerifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  const TVerifyReport stream = VerifySupStream(bytes);
  const std::size_t split = bytes.find('\0');
  const TVerifyReport pair = split == std::string::npos ? VerifyVobSubPair(bytes, std::string())
                                                        : VerifyVobSubPair(bytes.substr(0, split), bytes.substr(split + 1));
  if (stream.errors.size() > 201 || pair.errors.size() > 201) {
    __builtin_trap();
  }
  return 0;
}
