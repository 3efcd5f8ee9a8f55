// TNibbleWriter: big-endian nibble, byte and 16-bit output into a byte buffer (SPU data, headers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Appends to a caller's buffer. Nibbles fill each byte high half first; bytes and words may
// only be written when the writer is at a byte boundary (call AlignToByte first).
class TNibbleWriter {
public:
  explicit TNibbleWriter(std::vector<std::uint8_t> &out) : m_out(out) {}

  // The low 4 bits of value.
  void PutNibble(unsigned value) {
    value &= 0x0F;
    if (m_midByte) {
      m_out.back() = static_cast<std::uint8_t>(m_out.back() | value);
    } else {
      m_out.push_back(static_cast<std::uint8_t>(value << 4));
    }
    m_midByte = !m_midByte;
  }

  // The low 4 x count bits of code, most significant nibble first (count 1 to 4).
  void PutNibbles(unsigned code, int count) {
    for (int shift = 4 * (count - 1); shift >= 0; shift -= 4) {
      PutNibble(code >> shift);
    }
  }

  // Completes a half-filled byte with a 0 nibble; does nothing at a byte boundary.
  void AlignToByte() { m_midByte = false; }

  void PutByte(std::uint8_t value);
  // Big-endian.
  void PutWord(std::uint16_t value);

  bool MidByte() const { return m_midByte; }
  // Bytes in the buffer, a half-filled last byte included.
  std::size_t Size() const { return m_out.size(); }

private:
  std::vector<std::uint8_t> &m_out;
  bool m_midByte = false;
};
