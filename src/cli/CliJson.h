// JSON lines of the command line: one object a line, built field by field in the order added.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A JSON string: quotes, backslashes and control characters escaped, and every byte that is not
// part of valid UTF-8 written as the code point of its value, so the line stays valid JSON.
std::string JsonString(std::string_view text);

class TJsonObject {
public:
  TJsonObject &Add(std::string_view key, std::string_view text);
  TJsonObject &Add(std::string_view key, const char *text) { return Add(key, std::string_view(text)); }
  TJsonObject &Add(std::string_view key, const std::string &text) { return Add(key, std::string_view(text)); }
  TJsonObject &Add(std::string_view key, long long number);
  TJsonObject &Add(std::string_view key, int number) { return Add(key, static_cast<long long>(number)); }
  TJsonObject &Add(std::string_view key, std::size_t number) { return Add(key, static_cast<long long>(number)); }
  TJsonObject &Add(std::string_view key, bool value);
  TJsonObject &Add(std::string_view key, const std::vector<std::string> &texts);
  // A number, or null when there is none (an entry number 0 is none).
  TJsonObject &AddNumberOrNull(std::string_view key, long long number);
  // A text, or null when it is empty.
  TJsonObject &AddTextOrNull(std::string_view key, const std::string &text);
  TJsonObject &AddJson(std::string_view key, const std::string &json); // a value already written as JSON
  // The object on one line: {"key":value,...}.
  std::string Text() const { return "{" + m_fields + "}"; }

private:
  void Key(std::string_view key);
  std::string m_fields;
};
