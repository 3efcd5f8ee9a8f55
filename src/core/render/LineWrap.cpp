// Re-flowing an entry's text into at most two lines that fit the frame.
#include "core/render/LineWrap.h"

#include <algorithm>
#include <vector>

#include "core/render/FitCheck.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/Subtitle.h"

namespace {

// The next `closer` after a position, each searched for once per text however many openers
// come before it.
class TNextCloser {
public:
  TNextCloser(const std::string &text, char closer) : m_text(text), m_closer(closer) {}
  std::size_t After(std::size_t at) {
    if (!m_searched || (m_found != std::string::npos && m_found <= at)) {
      m_found = m_text.find(m_closer, at + 1);
      m_searched = true;
    }
    return m_found;
  }

private:
  const std::string &m_text;
  char m_closer;
  bool m_searched = false;
  std::size_t m_found = std::string::npos;
};

// Where the word starting at `start` ends: at the next space outside a tag ("<font color=...>")
// or brace code ("{\\an8}"), which are never broken.
std::size_t WordEnd(const std::string &text, std::size_t start, TNextCloser &tagEnd, TNextCloser &braceEnd) {
  std::size_t at = start;
  while (at < text.size() && text[at] != ' ') {
    TNextCloser *closer = text[at] == '<' ? &tagEnd : text[at] == '{' ? &braceEnd : nullptr;
    const std::size_t close = closer != nullptr ? closer->After(at) : std::string::npos;
    at = close != std::string::npos ? close + 1 : at + 1;
  }
  return at;
}

// The words of the lines: the pieces between spaces, none empty. The third text holds every line
// after the second, joined by "|", which breaks words there too.
std::vector<std::string> Words(const std::string &text1, const std::string &text2, const std::string &text3) {
  std::vector<std::string> words;
  std::string laterLines = text3;
  std::replace(laterLines.begin(), laterLines.end(), '|', ' ');
  for (const std::string *text : {&text1, &text2, static_cast<const std::string *>(&laterLines)}) {
    TNextCloser tagEnd(*text, '>');
    TNextCloser braceEnd(*text, '}');
    std::size_t at = 0;
    while (at < text->size()) {
      const std::size_t start = text->find_first_not_of(' ', at);
      if (start == std::string::npos) {
        break;
      }
      const std::size_t end = WordEnd(*text, start, tagEnd, braceEnd);
      words.push_back(text->substr(start, end - start));
      at = end;
    }
  }
  return words;
}

std::string Join(const std::vector<std::string> &words, std::size_t from, std::size_t to) {
  std::string line;
  for (std::size_t i = from; i < to; ++i) {
    line += (i == from ? "" : " ") + words[i];
  }
  return line;
}

} // namespace

bool NeedsWrap(const std::string &text1, const std::string &text2, const std::string &text3,
               const TLineWidthFunction &widthOf, int limit) {
  return !text3.empty() || widthOf(text1) >= limit || widthOf(text2) >= limit;
}

namespace {

// Words [from, words.size()) broken into two lines as BalanceIntoTwoLines breaks them.
TWrappedLines BalanceWords(const std::vector<std::string> &words, std::size_t from, const TLineWidthFunction &widthOf) {
  const std::size_t count = words.size() - from;
  if (count < 2) {
    return {count == 0 ? std::string() : words[from], std::string(), std::string()};
  }
  // Line 1 takes words [from, split); the lower line the rest. The upper line only grows and the
  // lower only shrinks as the split moves right, so the wider of the two is narrowest where they
  // cross: found by halving (a few measurements, not one per word), then the splits around it
  // are compared as a full search would compare them.
  std::size_t low = from + 1;
  std::size_t high = words.size() - 1;
  while (low < high) {
    const std::size_t split = low + (high - low) / 2;
    if (widthOf(Join(words, from, split)) >= widthOf(Join(words, split, words.size()))) {
      high = split;
    } else {
      low = split + 1;
    }
  }
  constexpr std::size_t kAround = 2;
  const std::size_t first = low > from + kAround ? low - kAround : from + 1;
  const std::size_t last = std::min(words.size() - 1, low + kAround);
  TWrappedLines best;
  int bestWidest = 0;
  bool lowerIsLonger = false;
  for (std::size_t split = first; split <= last; ++split) {
    TWrappedLines candidate{Join(words, from, split), Join(words, split, words.size()), std::string()};
    const int upper = widthOf(candidate.line1);
    const int lower = widthOf(candidate.line2);
    const int widest = std::max(upper, lower);
    const bool better =
        split == first || widest < bestWidest || (widest == bestWidest && lower > upper && !lowerIsLonger);
    if (better) {
      best = std::move(candidate);
      bestWidest = widest;
      lowerIsLonger = lower > upper;
    }
  }
  return best;
}

} // namespace

TWrappedLines BalanceIntoTwoLines(const std::string &text1, const std::string &text2, const std::string &text3,
                                  const TLineWidthFunction &widthOf) {
  return BalanceWords(Words(text1, text2, text3), 0, widthOf);
}

TWrappedLines BalanceIntoThreeLines(const std::string &text1, const std::string &text2, const std::string &text3,
                                    const TLineWidthFunction &widthOf) {
  const std::vector<std::string> words = Words(text1, text2, text3);
  if (words.size() < 3) {
    return BalanceWords(words, 0, widthOf);
  }
  // Line 1 takes words [0, split), the other two the rest balanced. Line 1 only grows and the
  // wider of the other two only shrinks as the split moves right: halving finds where they
  // cross, and the splits around it are compared.
  struct TCandidate {
    TWrappedLines lines;
    int upper = 0;
    int widest = 0;
  };
  const auto candidateAt = [&](std::size_t split) {
    TCandidate candidate;
    const TWrappedLines rest = BalanceWords(words, split, widthOf);
    candidate.lines = {Join(words, 0, split), rest.line1, rest.line2};
    candidate.upper = widthOf(candidate.lines.line1);
    candidate.widest = std::max({candidate.upper, widthOf(rest.line1), widthOf(rest.line2)});
    return candidate;
  };
  std::size_t low = 1;
  std::size_t high = words.size() - 2;
  while (low < high) {
    const std::size_t split = low + (high - low) / 2;
    const TCandidate candidate = candidateAt(split);
    if (candidate.upper >= candidate.widest) {
      high = split;
    } else {
      low = split + 1;
    }
  }
  constexpr std::size_t kAround = 2;
  const std::size_t first = low > kAround ? low - kAround : 1;
  const std::size_t last = std::min(words.size() - 2, low + kAround);
  TCandidate best;
  for (std::size_t split = first; split <= last; ++split) {
    TCandidate candidate = candidateAt(split);
    // On a tie the shorter first line leaves the lower lines the longer.
    if (split == first || candidate.widest < best.widest ||
        (candidate.widest == best.widest && candidate.upper < best.upper)) {
      best = std::move(candidate);
    }
  }
  return best.lines;
}

std::unique_ptr<TSubtitle> WrapSubtitle(const TSubtitle &subtitle, const TRenderSettings &documentSettings,
                                        int *changed) {
  const TRenderSettings settings =
      documentSettings.ForDocument(subtitle.Encoding().textEncoding, subtitle.MarkupIsOwnFormat());
  const TLineWidthFunction widthOf = [&settings](const std::string &text) {
    return MeasureLineWidths(text, std::string(), settings).line1;
  };
  auto wrapped = std::make_unique<TSubtitle>();
  wrapped->TakeReadingOf(subtitle);
  wrapped->Lines.Reserve(subtitle.Lines.size(), 0);
  int count = 0;
  for (const SubtitleLine &entry : subtitle.Lines) {
    // A script's events are laid out by libass: they are kept as written.
    if (subtitle.AssScript() || !NeedsWrap(entry.Text1, entry.Text2, entry.Text3, widthOf, kFitCheckLimit)) {
      wrapped->AddLine(entry.StartFrame, entry.EndFrame, entry.Text1, entry.Text2, entry.Text3);
      continue;
    }
    TWrappedLines lines = BalanceIntoTwoLines(entry.Text1, entry.Text2, entry.Text3, widthOf);
    if (settings.maxLines >= 3 && (widthOf(lines.line1) >= kFitCheckLimit || widthOf(lines.line2) >= kFitCheckLimit)) {
      lines = BalanceIntoThreeLines(entry.Text1, entry.Text2, entry.Text3, widthOf);
    }
    wrapped->AddLine(entry.StartFrame, entry.EndFrame, lines.line1, lines.line2, lines.line3);
    ++count;
  }
  if (changed != nullptr) {
    *changed = count;
  }
  return wrapped;
}
