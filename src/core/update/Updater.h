// The version check: fetch the version page over HTTP, compare it with the running version.
#pragma once

#include <memory>
#include <string>

#include "core/common/MessageSink.h"
#include "core/update/UrlOpener.h"

// One version check's HTTP client. At most one exists at a time (see CreateUpdater).
class TUpdater {
public:
  ~TUpdater();
  TUpdater(const TUpdater &) = delete;
  TUpdater &operator=(const TUpdater &) = delete;

  // GET "http://" + host + ":" + port + "/" + path; the body unchanged. Redirects are not
  // followed; a non-2xx reply fails with its status line without the protocol version
  // ("404 Not Found"), a connection failure with curl's message. A failure is shown
  // ("Server Down. Retry later. Error : ..." for "404 Not Found", otherwise
  // "You are Offline. Connect to internet and retry. Error : ...") and gives empty text.
  std::string GetPage(const std::string &host, const std::string &path, int port);

  // One complete check with its dialogs: nothing for an empty page, "No updates found." when
  // the page equals currentVersion byte for byte, otherwise the update question; Yes opens
  // downloadPage once. The port is 80 in the program.
  void CheckVersion(const std::string &currentVersion, const std::string &host, const std::string &path,
                    const std::string &downloadPage, int port = 80);

  // Largest version page accepted; a longer body is a failure.
  static constexpr size_t kMaxBodyBytes = 64 * 1024;
  static constexpr long kConnectTimeoutSeconds = 10;
  static constexpr long kTotalTimeoutSeconds = 30;

private:
  friend std::unique_ptr<TUpdater> CreateUpdater(IMessageSink &sink, IUrlOpener &opener);
  TUpdater(IMessageSink &sink, IUrlOpener &opener);

  IMessageSink &m_sink;
  IUrlOpener &m_opener;
  void *m_curl; // the CURL easy handle, owned
};

// A new updater, or none after showing "Max Updaters created" when one already exists.
std::unique_ptr<TUpdater> CreateUpdater(IMessageSink &sink, IUrlOpener &opener);
// 1 while no updater exists, 2 while one does.
int UpdaterCount();
