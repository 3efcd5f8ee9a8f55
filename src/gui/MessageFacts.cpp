// The window's messages with their facts on a line of their own, in readable text.
#include "gui/MessageFacts.h"

#include <QString>

#include "core/render/CharsetDecoding.h"
#include "core/render/NameTables.h"

std::string MessageFacts(const TErrorPlace &place, const std::string &reason) {
  std::string facts;
  const auto add = [&facts](const std::string &part) { facts += (facts.empty() ? "" : ": ") + part; };
  if (!place.file.empty()) {
    add(place.file);
  }
  if (place.line > 0) {
    add("line " + std::to_string(place.line));
  } else if (place.entry > 0) {
    add("entry " + std::to_string(place.entry) + (place.when.empty() ? "" : " (" + place.when + ")"));
  }
  if (!reason.empty()) {
    add(reason);
  }
  return facts;
}

TFactsMessageSink::TFactsMessageSink(IMessageSink &shown, std::function<void(TErrorPlace &)> completePlace,
                                     std::function<std::string()> textEncoding)
    : m_shown(shown), m_completePlace(std::move(completePlace)), m_textEncoding(std::move(textEncoding)) {}

std::string TFactsMessageSink::Readable(const std::string &text) const {
  const QString asUtf8 = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (asUtf8.toUtf8().toStdString() == text) {
    return text;
  }
  const std::string encoding = m_textEncoding ? m_textEncoding() : std::string();
  return DecodeSubtitleText(text, kCharsetDefault, nullptr, encoding).toUtf8().toStdString();
}

std::string TFactsMessageSink::WithFacts(const std::string &text, TErrorPlace place, const std::string &reason) const {
  if (m_completePlace && (place.line > 0 || place.entry > 0 || !place.file.empty())) {
    m_completePlace(place);
  }
  const std::string facts = MessageFacts(place, reason);
  return Readable(text) + (facts.empty() ? "" : "\r" + Readable(facts));
}

void TFactsMessageSink::ShowMessage(const std::string &text) {
  m_shown.ShowMessage(Readable(text));
}

void TFactsMessageSink::ShowError(const std::string &caption, const std::string &text) {
  m_shown.ShowError(caption, Readable(text));
}

void TFactsMessageSink::ShowInformation(const std::string &caption, const std::string &text) {
  m_shown.ShowInformation(caption, Readable(text));
}

void TFactsMessageSink::ShowPlacedMessage(const std::string &text, const TMessageDetail &detail) {
  m_shown.ShowMessage(WithFacts(text, detail.place, detail.reason));
}

bool TFactsMessageSink::AskYesNo(const std::string &text) {
  return m_shown.AskYesNo(Readable(text));
}
