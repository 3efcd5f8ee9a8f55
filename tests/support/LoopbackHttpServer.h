// A small HTTP server on 127.0.0.1 for the version check tests: canned replies per path.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qctest {

class TLoopbackHttpServer {
public:
  // Listens on a free loopback port and serves from a thread until destroyed.
  TLoopbackHttpServer();
  ~TLoopbackHttpServer();
  TLoopbackHttpServer(const TLoopbackHttpServer &) = delete;
  TLoopbackHttpServer &operator=(const TLoopbackHttpServer &) = delete;

  int Port() const { return m_port; }
  // The whole reply (status line, headers, body) sent for a request of path ("/a/b").
  void SetReply(const std::string &path, const std::string &reply);
  // A "200 OK" reply with this body.
  void SetPage(const std::string &path, const std::string &body);
  // The request lines received so far ("GET /a/b HTTP/1.1"), and each request's Host header.
  std::vector<std::string> RequestLines() const;
  std::vector<std::string> HostHeaders() const;

  // A loopback port where nothing listens.
  static int ClosedPort();

private:
  void Serve();
  void Answer(int client);

  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_mutex;
  std::map<std::string, std::string> m_replies;
  std::vector<std::string> m_requestLines;
  std::vector<std::string> m_hostHeaders;
  std::thread m_thread;
};

// A loopback port that takes connections and never answers: a version page that keeps the
// client waiting until its time-out.
class TSilentListener {
public:
  TSilentListener();
  ~TSilentListener();
  TSilentListener(const TSilentListener &) = delete;
  TSilentListener &operator=(const TSilentListener &) = delete;
  int Port() const { return m_port; }

private:
  int m_listener = -1;
  int m_port = 0;
};

} // namespace qctest
