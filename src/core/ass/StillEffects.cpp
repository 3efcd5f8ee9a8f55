// Moving override codes of ASS events turned into their fully shown state.
#include "core/ass/StillEffects.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The index after the ")" that closes the "(" at `open`, nested parentheses counted; the end of
// the block when it is not closed.
std::size_t AfterClose(std::string_view block, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < block.size(); ++i) {
    if (block[i] == '(') {
      ++depth;
    } else if (block[i] == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return block.size();
}

// The arguments between the parentheses at `open` (without them).
std::string_view Arguments(std::string_view block, std::size_t open) {
  const std::size_t after = AfterClose(block, open);
  const std::size_t end = after > open + 1 && block[after - 1] == ')' ? after - 1 : after;
  return block.substr(open + 1, end - open - 1);
}

std::string StillBlock(std::string_view block, bool inTransform);

// One code at block[at] == '\\': appended to `out` as it stays or becomes; returns the index after it.
// inTransform: the code stands inside the codes of a \t, where another \t counts for nothing (as
// renderers read it), so nested ones are never followed further down.
std::size_t StillCode(std::string_view block, std::size_t at, std::string &out, bool inTransform) {
  const std::string_view rest = block.substr(at + 1);
  const auto withParen = [&](std::string_view name) {
    return rest.substr(0, name.size()) == name && rest.size() > name.size() && rest[name.size()] == '(';
  };
  if (withParen("fade") || withParen("fad")) {
    return AfterClose(block, at + 1 + (withParen("fade") ? 4 : 3));
  }
  if (withParen("move")) {
    const std::size_t open = at + 5;
    const std::string_view args = Arguments(block, open);
    // x1, y1, x2, y2: the place it moves to is the third and fourth.
    std::size_t from = 0;
    std::string_view parts[4];
    std::size_t count = 0;
    while (count < 4) {
      const std::size_t comma = args.find(',', from);
      parts[count++] = args.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
      if (comma == std::string_view::npos) {
        break;
      }
      from = comma + 1;
    }
    if (count == 4) {
      out.append("\\pos(").append(parts[2]).append(",").append(parts[3]).append(")");
    }
    return AfterClose(block, open);
  }
  if (withParen("t")) {
    const std::size_t open = at + 2;
    if (inTransform) {
      return AfterClose(block, open);
    }
    const std::string_view args = Arguments(block, open);
    const std::size_t codes = args.find('\\');
    if (codes != std::string_view::npos) {
      out += StillBlock(args.substr(codes), true);
    }
    return AfterClose(block, open);
  }
  std::size_t nameEnd = 0;
  if (rest.substr(0, 1) == "k" || rest.substr(0, 1) == "K") {
    nameEnd = 1;
    if (rest.size() > 1 && (rest[1] == 'f' || rest[1] == 'o' || rest[1] == 't')) {
      nameEnd = 2;
    }
    if (nameEnd < rest.size() && IsDigit(rest[nameEnd])) {
      std::size_t end = nameEnd;
      while (end < rest.size() && rest[end] != '\\') {
        ++end;
      }
      return at + 1 + end;
    }
  }
  // Any other code runs to the next backslash, its parentheses whole.
  std::size_t end = at + 1;
  while (end < block.size() && block[end] != '\\') {
    end = block[end] == '(' ? AfterClose(block, end) : end + 1;
  }
  out.append(block.substr(at, end - at));
  return end;
}

std::string StillBlock(std::string_view block, bool inTransform) {
  std::string out;
  std::size_t at = 0;
  while (at < block.size()) {
    if (block[at] == '\\') {
      at = StillCode(block, at, out, inTransform);
    } else {
      out += block[at++];
    }
  }
  return out;
}

} // namespace

std::string StillEventText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    if (open == std::string_view::npos) {
      break;
    }
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) {
      break;
    }
    out.append(text.substr(at, open + 1 - at));
    out += StillBlock(text.substr(open + 1, close - open - 1), false);
    out += '}';
    at = close + 1;
  }
  out.append(text.substr(at));
  return out;
}
