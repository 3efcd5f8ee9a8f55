// The packed entry list of a subtitle document.
#include "core/subtitle/Subtitle.h"

#include "core/subtitle/SubtitleFile.h"

// Packs the texts of all entries into one byte string, found by running end offsets, with the
// frames in a parallel list. Append grows the three together, which keeps an index on the same
// entry in each. A view from Field holds only until the bytes change or move.
std::string_view TSubtitleLines::Field(std::size_t index, TField field) const {
  const std::size_t slot = index * kFieldCount + field;
  const std::size_t begin = slot == 0 ? 0 : m_fieldEnds[slot - 1];
  return std::string_view(m_bytes).substr(begin, m_fieldEnds[slot] - begin);
}

const SubtitleLine TSubtitleLines::operator[](std::size_t index) const {
  return SubtitleLine{StartFrame(index), EndFrame(index), std::string(Field(index, kText1)),
                      std::string(Field(index, kText2)), std::string(Field(index, kText3))};
}

void TSubtitleLines::Append(std::int64_t startFrame, std::int64_t endFrame, std::string_view text1,
                            std::string_view text2, std::string_view text3) {
  m_frames.push_back(startFrame);
  m_frames.push_back(endFrame);
  // Texts "Hi", "" and "yo" in an empty list give ends 2, 2 and 4, so the empty one has length 0.
  for (std::string_view field : {text1, text2, text3}) {
    m_bytes.append(field);
    m_fieldEnds.push_back(m_bytes.size());
  }
}

void TSubtitleLines::Clear() {
  m_bytes.clear();
  // clear() alone may keep the capacity; this asks for it back.
  m_bytes.shrink_to_fit();
  m_fieldEnds.clear();
  m_fieldEnds.shrink_to_fit();
  m_frames.clear();
  m_frames.shrink_to_fit();
}

void TSubtitleLines::Reserve(std::size_t entries, std::size_t bytes) {
  m_fieldEnds.reserve(m_fieldEnds.size() + entries * kFieldCount);
  m_frames.reserve(m_frames.size() + entries * 2);
  m_bytes.reserve(m_bytes.size() + bytes);
  // Follows the reserves, since they may move the buffers.
  subtitlefile::AskForLargePages(m_fieldEnds.data(), m_fieldEnds.capacity() * sizeof(std::size_t));
  subtitlefile::AskForLargePages(m_bytes.data(), m_bytes.capacity());
}
