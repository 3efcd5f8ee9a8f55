// The version check: fetch the version page over HTTP, compare it with the running version.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "core/common/MessageSink.h"
#include "core/update/UrlOpener.h"

// True when offered is a higher version number than current: the dot-separated numbers are
// compared one by one as numbers ("2.10" > "2.9", "2.8.0" == "2.8"). A page that is no version
// number is never newer.
bool IsNewerVersion(const std::string &offered, const std::string &current);

// What one fetch of the version page gave: the body, or the reason it failed, or a stop.
struct TVersionPage {
  std::string body;
  std::string failure; // curl's message or the status line without the protocol ("404 Not Found")
  bool cancelled = false;
};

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

  // The same fetch without any dialog, for another thread; Cancel from any thread ends it within
  // a second or so.
  TVersionPage FetchPage(const std::string &host, const std::string &path, int port);
  void Cancel() { m_cancelled = true; }
  // The dialogs of a fetched page: its failure, "No updates found." unless the page names a newer
  // version than currentVersion, otherwise the update question; Yes opens downloadPage once.
  // Nothing for a cancelled fetch or an empty page.
  void ReportPage(const TVersionPage &page, const std::string &currentVersion, const std::string &downloadPage);

  // One complete check with its dialogs: FetchPage, then ReportPage. The port is 80 in the program.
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
  std::atomic<bool> m_cancelled{false};
};

// A new updater, or none after showing "Max Updaters created" when one already exists.
std::unique_ptr<TUpdater> CreateUpdater(IMessageSink &sink, IUrlOpener &opener);
// 1 while no updater exists, 2 while one does.
int UpdaterCount();
