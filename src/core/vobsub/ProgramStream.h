// MPEG-2 program stream packing of SPUs: 2048-byte packs with private stream 1 PES packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::size_t kPackSize = 2048;
inline constexpr std::size_t kPackHeaderSize = 14;
// Pack header + PES header with PTS + substream id.
inline constexpr std::size_t kFirstPackPayload = kPackSize - kPackHeaderSize - 15;
// Pack header + PES header without PTS + substream id.
inline constexpr std::size_t kContinuationPackPayload = kPackSize - kPackHeaderSize - 10;
inline constexpr std::uint8_t kSubpictureSubstream = 0x20;
inline constexpr std::uint64_t kTicksPerMs = 90;

// 14-byte pack header with the system clock reference scr (90 kHz, extension 0).
void WritePackHeader(std::uint8_t *out, std::uint64_t scr);

// The 5 PTS bytes of a PES header flagged "PTS only" (90 kHz, 33 bits).
void WritePts(std::uint8_t *out, std::uint64_t pts);

// Appends the packs of one SPU presented at pts to stream, which must end on a pack boundary:
// the first pack carries the PTS, every pack but the last is full, and the last is filled with
// PES header stuffing (1-5 bytes left) or a padding packet (6 or more).
void AppendSpuPacks(std::vector<std::uint8_t> &stream, const std::uint8_t *spu, std::size_t spuSize, std::uint64_t pts,
                    int streamIndex = 0);
