// The load command's pieces that need no window: the entry list's item texts and the frame rate.
#pragma once

#include <string>

struct SubtitleLine;

// The list item of an entry: Text1, "|" and Text2 when Text2 is not empty, else Text1 alone.
// Text3 is never shown.
std::string EntryListItem(const SubtitleLine &entry);
