// JSON strings and one-line objects.
#include "cli/CliJson.h"

#include <cstdio>

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    for (std::size_t i = 1; i < length; ++i) {
      if (at + i >= text.size() || (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
        length = 0;
      }
    }
    char escaped[8];
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c == '\n') {
      json += "\\n";
    } else if (c < 0x20 || c == 0x7F || length == 0) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
    } else {
      json.append(text, at, length);
      at += length - 1;
    }
  }
  return json + "\"";
}

void TJsonObject::Key(std::string_view key) {
  if (!m_fields.empty()) {
    m_fields += ',';
  }
  m_fields += JsonString(key) + ":";
}

TJsonObject &TJsonObject::Add(std::string_view key, std::string_view text) {
  Key(key);
  m_fields += JsonString(text);
  return *this;
}

TJsonObject &TJsonObject::Add(std::string_view key, long long number) {
  Key(key);
  m_fields += std::to_string(number);
  return *this;
}

TJsonObject &TJsonObject::Add(std::string_view key, bool value) {
  Key(key);
  m_fields += value ? "true" : "false";
  return *this;
}

TJsonObject &TJsonObject::Add(std::string_view key, const std::vector<std::string> &texts) {
  Key(key);
  m_fields += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    m_fields += (i == 0 ? "" : ",") + JsonString(texts[i]);
  }
  m_fields += ']';
  return *this;
}

TJsonObject &TJsonObject::AddNumberOrNull(std::string_view key, long long number) {
  Key(key);
  m_fields += number == 0 ? std::string("null") : std::to_string(number);
  return *this;
}

TJsonObject &TJsonObject::AddTextOrNull(std::string_view key, const std::string &text) {
  Key(key);
  m_fields += text.empty() ? std::string("null") : JsonString(text);
  return *this;
}

TJsonObject &TJsonObject::AddJson(std::string_view key, const std::string &json) {
  Key(key);
  m_fields += json;
  return *this;
}
