// The version check: fetch the version page over HTTP with libcurl, compare, offer the download.
#include "core/update/Updater.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

// 1 at start; an updater adds one while it lives, so a second one is refused.
int g_updaterCount = 1;

const char *const kAppTitle = "Quillcraft";

// Holds what the two curl callbacks collect during one transfer. FetchPage keeps it on its stack
// and gives both callbacks a pointer to it, so it has to outlive curl_easy_perform.
struct TReply {
  std::string body;
  std::string statusLine; // of the last reply received, without the line break
  bool tooLarge = false;
};

size_t WriteBody(char *data, size_t size, size_t count, void *user) {
  auto *reply = static_cast<TReply *>(user);
  const size_t bytes = size * count;
  // The test comes before the append, so the body stays within the limit: with 65000 bytes held, a
  // piece of 600 would make 65600, more than 65536, and is refused whole. A body of exactly 65536
  // bytes still passes.
  if (reply->body.size() + bytes > TUpdater::kMaxBodyBytes) {
    reply->tooLarge = true;
    return 0; // makes curl stop with a write error
  }
  reply->body.append(data, bytes);
  return bytes;
}

size_t ReadHeader(char *data, size_t size, size_t count, void *user) {
  auto *reply = static_cast<TReply *>(user);
  const size_t bytes = size * count;
  // curl passes one header line per call without a terminating zero, so the string is built from
  // the byte count.
  const std::string line(data, bytes);
  if (line.rfind("HTTP/", 0) == 0) {
    // A later status line overwrites an earlier one, as when an interim "100 Continue" comes
    // before the real reply.
    reply->statusLine = line;
    while (!reply->statusLine.empty() && (reply->statusLine.back() == '\n' || reply->statusLine.back() == '\r')) {
      reply->statusLine.pop_back();
    }
  }
  return bytes;
}

// "HTTP/1.1 404 Not Found" -> "404 Not Found".
std::string WithoutProtocol(const std::string &statusLine) {
  const size_t blank = statusLine.find(' ');
  return blank == std::string::npos ? statusLine : statusLine.substr(blank + 1);
}

// curl's global set-up has to run before the first easy handle is made; the once_flag keeps a
// later updater from repeating it.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

std::unique_ptr<TUpdater> CreateUpdater(IMessageSink &sink, IUrlOpener &opener) {
  if (g_updaterCount > 1) {
    sink.ShowMessage("Max Updaters created");
    return nullptr;
  }
  // The constructor is private and this function is its friend, so the object is made with a plain
  // new; std::make_unique could not reach it.
  return std::unique_ptr<TUpdater>(new TUpdater(sink, opener));
}

int UpdaterCount() {
  return g_updaterCount;
}

TUpdater::TUpdater(IMessageSink &sink, IUrlOpener &opener) : m_sink(sink), m_opener(opener) {
  InitCurlOnce();
  m_curl = curl_easy_init();
  // Counts even when curl_easy_init gave no handle. Such an updater still exists, and FetchPage
  // turns the null handle into a failure text.
  ++g_updaterCount;
}

TUpdater::~TUpdater() {
  // curl_easy_cleanup accepts a null handle, so a failed curl_easy_init needs no special case
  // here.
  curl_easy_cleanup(static_cast<CURL *>(m_curl));
  --g_updaterCount;
}

namespace {

// Called by curl about once a second and on every piece of data: a non-zero answer stops it.
int StopWhenCancelled(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool> *>(user)->load() ? 1 : 0;
}

// The numbers of "2.8.1" (blanks and line ends around it allowed); empty for anything else.
std::vector<long> VersionNumbers(const std::string &text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  if (first == std::string::npos) {
    return {};
  }
  std::vector<long> numbers;
  std::string part;
  std::stringstream parts(text.substr(first, last - first + 1));
  while (std::getline(parts, part, '.')) {
    // Nine digits at most keep std::stol from overflowing even where long has 32 bits: 999999999
    // is below 2147483647. An empty part, as in "2..8", makes the whole text no version.
    if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos) {
      return {};
    }
    numbers.push_back(std::stol(part));
  }
  return numbers;
}

} // namespace

bool IsNewerVersion(const std::string &offered, const std::string &current) {
  std::vector<long> newer = VersionNumbers(offered);
  std::vector<long> running = VersionNumbers(current);
  if (newer.empty() || running.empty()) {
    return false;
  }
  // Padding with zeros makes the vectors equally long. Without it "2.8.0" would rank above "2.8",
  // because a longer vector wins when the shorter one is its prefix. With it, "2.8.1" against
  // "2.8" compares {2,8,1} with {2,8,0}.
  const std::size_t length = std::max(newer.size(), running.size());
  newer.resize(length, 0);
  running.resize(length, 0);
  return newer > running;
}

TVersionPage TUpdater::FetchPage(const std::string &host, const std::string &path, int port) {
  const std::string url = "http://" + host + ":" + std::to_string(port) + "/" + path;
  CURL *curl = static_cast<CURL *>(m_curl);
  TReply reply;
  char errorText[CURL_ERROR_SIZE] = {};
  std::string failure;
  if (curl == nullptr) {
    failure = "could not start an HTTP client";
  } else {
    // Options survive from one transfer to the next on the same handle, and those of an earlier
    // call point to that call's reply and errorText. The reset drops them before the new ones are
    // set.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // A dead server must not hang the window: bounded connect and total time.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
    // Keeps curl from using signals for its timeouts, which matters when the fetch runs on another
    // thread than the window.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
    // curl calls the progress function only when progress reporting is switched on, so without
    // this line Cancel would have no effect on a running transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_cancelled);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The order of these tests decides the message. An oversized body also ends in a curl write
    // error, so it is tested first. The status counts only after a complete transfer; since
    // redirects are not followed, a 301 lands here as a failure too.
    if (reply.tooLarge) {
      failure = "the version page is larger than " + std::to_string(kMaxBodyBytes) + " bytes";
    } else if (result != CURLE_OK) {
      failure = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
    } else if (status < 200 || status > 299) {
      failure = reply.statusLine.empty() ? std::to_string(status) : WithoutProtocol(reply.statusLine);
    }
  }
  TVersionPage page;
  // A stopped transfer also leaves a curl error in failure; it is dropped below so that a cancel
  // does not look like a lost connection. A cancel that comes after the transfer leaves both the
  // body and cancelled set, so callers have to test cancelled first.
  page.cancelled = m_cancelled.load();
  if (failure.empty()) {
    page.body = reply.body;
  } else if (!page.cancelled) {
    page.failure = failure;
  }
  return page;
}

std::string TUpdater::GetPage(const std::string &host, const std::string &path, int port) {
  const TVersionPage page = FetchPage(host, path, port);
  if (page.failure == "404 Not Found") {
    m_sink.ShowInformation(kAppTitle, "Server Down. Retry later. Error : " + page.failure);
  } else if (!page.failure.empty()) {
    m_sink.ShowInformation(kAppTitle, "You are Offline. Connect to internet and retry. Error : " + page.failure);
  }
  return page.body;
}

void TUpdater::CheckVersion(const std::string &currentVersion, const std::string &host, const std::string &path,
                            const std::string &downloadPage, int port) {
  // Blocks the calling thread until the transfer ends, which the total timeout limits to 30
  // seconds.
  ReportPage(FetchPage(host, path, port), currentVersion, downloadPage);
}

void TUpdater::ReportPage(const TVersionPage &page, const std::string &currentVersion,
                          const std::string &downloadPage) {
  if (page.cancelled) {
    return;
  }
  if (page.failure == "404 Not Found") {
    m_sink.ShowInformation(kAppTitle, "Server Down. Retry later. Error : " + page.failure);
    return;
  }
  if (!page.failure.empty()) {
    m_sink.ShowInformation(kAppTitle, "You are Offline. Connect to internet and retry. Error : " + page.failure);
    return;
  }
  const std::string &body = page.body;
  if (body.empty()) {
    return;
  }
  // Only a higher version is offered: an older or the same version on the page is no update.
  if (!IsNewerVersion(body, currentVersion)) {
    m_sink.ShowMessage("No updates found.");
    return;
  }
  if (m_sink.AskYesNo("Update Found. Version :" + body + "\r" + "Update Now ?")) {
    m_opener.OpenUrl(downloadPage);
  }
}
