// A small HTTP server on 127.0.0.1 for the version check tests: canned replies per path.
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace qctest {

namespace {

// Serves canned HTTP replies from a background thread, on a loopback port picked by the system
// because it binds to port 0. Serve accepts one client at a time and Answer reads its request
// head, records it, looks up the reply by path and sends it. The replies and the recorded requests
// are shared with the test's thread under m_mutex, and an atomic flag ends the loop.
// TSilentListener uses the same socket setup but has no thread.
int BoundLoopbackSocket(int &port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    throw std::runtime_error("socket() failed");
  }
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    close(fd);
    throw std::runtime_error("bind() on loopback failed");
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// The key starts with a line break so that a name matches only at the start of a line, in the
// exact case given. "Host: localhost:8080" yields "localhost:8080", and an absent header yields an
// empty string.
std::string HeaderValue(const std::string &request, const std::string &name) {
  const std::string key = "\r\n" + name + ":";
  const size_t at = request.find(key);
  if (at == std::string::npos) {
    return {};
  }
  size_t start = at + key.size();
  while (start < request.size() && request[start] == ' ') {
    ++start;
  }
  return request.substr(start, request.find("\r\n", start) - start);
}

} // namespace

TLoopbackHttpServer::TLoopbackHttpServer() {
  m_listener = BoundLoopbackSocket(m_port);
  if (listen(m_listener, 8) != 0) {
    close(m_listener);
    throw std::runtime_error("listen() on loopback failed");
  }
  // The thread starts last, once the socket listens and the port is known, since it uses both at
  // once.
  m_thread = std::thread([this] { Serve(); });
}

TLoopbackHttpServer::~TLoopbackHttpServer() {
  // The thread must have ended before the listener closes, because it polls that descriptor. An
  // idle server notices the flag within about 50 ms.
  m_stop = true;
  m_thread.join();
  close(m_listener);
}

TSilentListener::TSilentListener() {
  m_listener = BoundLoopbackSocket(m_port);
  // The system completes connections from the backlog without accept, so a client connects and
  // then waits for data.
  if (listen(m_listener, 8) != 0) {
    close(m_listener);
    throw std::runtime_error("listen() on loopback failed");
  }
}

TSilentListener::~TSilentListener() {
  close(m_listener);
}

int TLoopbackHttpServer::ClosedPort() {
  int port = 0;
  close(BoundLoopbackSocket(port));
  return port;
}

void TLoopbackHttpServer::SetReply(const std::string &path, const std::string &reply) {
  std::lock_guard lock(m_mutex);
  m_replies[path] = reply;
}

void TLoopbackHttpServer::SetPage(const std::string &path, const std::string &body) {
  SetReply(path, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nConnection: close\r\n\r\n" + body);
}

std::vector<std::string> TLoopbackHttpServer::RequestLines() const {
  std::lock_guard lock(m_mutex);
  return m_requestLines;
}

std::vector<std::string> TLoopbackHttpServer::HostHeaders() const {
  std::lock_guard lock(m_mutex);
  return m_hostHeaders;
}

void TLoopbackHttpServer::Serve() {
  while (!m_stop) {
    pollfd waiting{m_listener, POLLIN, 0};
    if (poll(&waiting, 1, 50) <= 0) {
      continue;
    }
    const int client = accept(m_listener, nullptr, nullptr);
    if (client >= 0) {
      Answer(client);
      close(client);
    }
  }
}

void TLoopbackHttpServer::Answer(int client) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd readable{client, POLLIN, 0};
    // After 2 seconds of silence the client is dropped unanswered and its request is not recorded.
    if (poll(&readable, 1, 2000) <= 0) {
      return;
    }
    const ssize_t got = recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) {
      return;
    }
    request.append(buffer, static_cast<size_t>(got));
  }
  const std::string requestLine = request.substr(0, request.find("\r\n"));
  // In "GET /a/b HTTP/1.1" the path starts at 4 and the next space is at 8, giving the four
  // characters "/a/b".
  const size_t pathStart = requestLine.find(' ') + 1;
  const std::string path = requestLine.substr(pathStart, requestLine.find(' ', pathStart) - pathStart);
  std::string reply;
  {
    // Recording comes before sending, so a client that has its reply can already find its request
    // in RequestLines. The lock ends before the send, so a slow client does not block the test's
    // calls.
    std::lock_guard lock(m_mutex);
    m_requestLines.push_back(requestLine);
    m_hostHeaders.push_back(HeaderValue(request, "Host"));
    const auto found = m_replies.find(path);
    reply = found != m_replies.end() ? found->second
                                     : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  }
  size_t sent = 0;
  while (sent < reply.size()) {
    // One send may take only part of the reply. MSG_NOSIGNAL turns a closed connection into an
    // error result instead of a signal that would end the process.
    const ssize_t put = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (put <= 0) {
      return; // the client stopped reading
    }
    sent += static_cast<size_t>(put);
  }
  shutdown(client, SHUT_WR);
}

} // namespace qctest
