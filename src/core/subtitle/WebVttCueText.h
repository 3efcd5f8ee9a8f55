// WebVTT cue text as browsers read it, turned into the document's markup: tags, character
// references, NUL characters and line breaks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace webvtt {

struct TCueText {
  // One entry line per line of the cue. <i>, <b> and <u> are kept, closed at the end of each line
  // and opened again on the next; every other tag goes; a ruby keeps its base text; &amp; &lt;
  // &gt; &lrm; &rlm; &nbsp; and numeric references are read; a NUL becomes U+FFFD. What the
  // markup reading would take for markup of its own is written as a reference: "&" as &amp;,
  // "<" as &lt;, a "{" that starts a code as &#123;, the "\" of "\h" as &#92;.
  std::vector<std::string> lines;
  // The first strong letter of the text is a right-to-left one (Hebrew, Arabic and the like).
  bool rightToLeft = false;
  // A character not in the text as written (a reference read, U+FFFD for a NUL) was added as
  // UTF-8; only when utf8 was asked for.
  bool addedUtf8 = false;
};

// The text of one cue, its lines joined by LF. utf8: the document's texts are UTF-8 (or ASCII),
// so characters read from references are written as UTF-8; else as numeric references.
TCueText ReadCueText(std::string_view text, bool utf8);

} // namespace webvtt
