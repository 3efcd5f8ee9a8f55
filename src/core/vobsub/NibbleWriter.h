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

  // The low 4 x count bits of code, most significant nibble first (count 0 to kMaxNibbles).
  // Only the first nibble may complete a half-filled byte; the rest go in as whole bytes.
  void PutNibbles(std::uint64_t code, int count) {
    int left = count;
    if (m_midByte && left > 0) {
      --left;
      m_out.back() = static_cast<std::uint8_t>(m_out.back() | ((code >> (4 * left)) & 0x0F));
      m_midByte = false;
    }
    if (left == 0) {
      return;
    }
    m_midByte = (left & 1) != 0;
    // An odd count ends in a half byte: shift it into a whole one whose low nibble is 0.
    const std::uint64_t aligned = m_midByte ? code << 4 : code;
    const int bytes = (left + 1) / 2;
    const std::size_t at = m_out.size();
    m_out.resize(at + static_cast<std::size_t>(bytes));
    for (int i = 0; i < bytes; ++i) {
      m_out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(aligned >> (8 * (bytes - 1 - i)));
    }
  }

  static constexpr int kMaxNibbles = 15;

  // Completes a half-filled byte with a 0 nibble; does nothing at a byte boundary.
  void AlignToByte() { m_midByte = false; }

  void PutByte(std::uint8_t value);
  // Big-endian.
  void PutWord(std::uint16_t value);

  bool MidByte() const { return m_midByte; }
  // The buffer, for callers that write whole bytes into it themselves at a byte boundary.
  std::vector<std::uint8_t> &Bytes() { return m_out; }
  // Bytes in the buffer, a half-filled last byte included.
  std::size_t Size() const { return m_out.size(); }

private:
  std::vector<std::uint8_t> &m_out;
  bool m_midByte = false;
};
