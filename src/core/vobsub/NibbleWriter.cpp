// Byte and word output of TNibbleWriter.
#include "core/vobsub/NibbleWriter.h"

#include <cassert>

void TNibbleWriter::PutByte(std::uint8_t value) {
  assert(!m_midByte);
  m_out.push_back(value);
}

void TNibbleWriter::PutWord(std::uint16_t value) {
  assert(!m_midByte);
  m_out.push_back(static_cast<std::uint8_t>(value >> 8));
  m_out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}
