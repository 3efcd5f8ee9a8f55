// The window's messages with their facts: the designed text, then on a line of its own the file,
// the entry and its times and the reason; quoted subtitle text read in its file's encoding.
#pragma once

#include <functional>
#include <string>

#include "core/common/MessageSink.h"

// "FILE: entry N (times): reason", each part left out when it is not known; empty when none is.
std::string MessageFacts(const TErrorPlace &place, const std::string &reason);

// Turns placed messages into plain ones with their facts, and text in the loaded file's 8-bit
// encoding into UTF-8, before they reach the boxes (or a test's recorder).
class TFactsMessageSink : public IMessageSink {
public:
  // completePlace fills in what a message left out of its place (the loaded file, the entry's
  // times); textEncoding names the loaded file's encoding (iconv), empty when none is known.
  TFactsMessageSink(IMessageSink &shown, std::function<void(TErrorPlace &)> completePlace,
                    std::function<std::string()> textEncoding);
  void ShowMessage(const std::string &text) override;
  void ShowError(const std::string &caption, const std::string &text) override;
  void ShowInformation(const std::string &caption, const std::string &text) override;
  void ShowPlacedMessage(const std::string &text, const TMessageDetail &detail) override;
  bool AskYesNo(const std::string &text) override;

  // The text as UTF-8: valid UTF-8 as it is, anything else in the loaded file's encoding.
  std::string Readable(const std::string &text) const;
  // text, and on the next line its facts.
  std::string WithFacts(const std::string &text, TErrorPlace place, const std::string &reason) const;

private:
  IMessageSink &m_shown;
  std::function<void(TErrorPlace &)> m_completePlace;
  std::function<std::string()> m_textEncoding;
};
