#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testing_support {
namespace {

bool sendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
bool sendAll(int fd, const std::string& text) { return sendAll(fd, text.data(), text.size()); }

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

HttpResponse HttpResponse::ok(std::string body, std::string contentType) {
  HttpResponse response;
  response.body = std::move(body);
  response.headers.emplace_back("Content-Type", std::move(contentType));
  return response;
}

HttpResponse HttpResponse::redirect(const std::string& location, int status) {
  HttpResponse response;
  response.status = status;
  response.headers.emplace_back("Location", location);
  return response;
}

HttpServer::HttpServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("test HTTP server: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

HttpServer::~HttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (int fd : openConnections_) ::shutdown(fd, SHUT_RDWR);
    changed_.notify_all();
  }
  ::shutdown(listenFd_, SHUT_RDWR);
  acceptThread_.join();
  ::close(listenFd_);
  for (auto& thread : connectionThreads_) thread.join();
}

void HttpServer::route(const std::string& path, HttpResponse response) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

std::string HttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int HttpServer::hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

void HttpServer::waitForHits(const std::string& path, int count) const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return hits_.count(path) && hits_.at(path) >= count; });
}

void HttpServer::release(const std::string& path) {
  std::lock_guard lock(mutex_);
  released_.insert(path);
  changed_.notify_all();
}

void HttpServer::acceptLoop() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(mutex_);
    if (fd < 0 || stopping_) {
      if (fd >= 0) ::close(fd);
      if (stopping_) return;
      continue;
    }
    openConnections_.insert(fd);
    connectionThreads_.emplace_back([this, fd] { serve(fd); });
  }
}

void HttpServer::serve(int fd) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  // "GET /path HTTP/1.1"
  const size_t start = request.find(' ') + 1;
  const size_t end = request.find(' ', start);
  const std::string path = start > 0 && end != std::string::npos ? request.substr(start, end - start) : "";

  HttpResponse response;
  {
    std::unique_lock lock(mutex_);
    ++hits_[path];
    changed_.notify_all();
    auto it = routes_.find(path);
    if (it == routes_.end()) {
      response.status = 404;
      response.body = "not found\n";
    } else {
      response = it->second;
    }
    using B = HttpResponse::Behaviour;
    if (response.behaviour == B::neverAnswer) changed_.wait(lock, [&] { return stopping_; });
    if (response.behaviour == B::holdUntilReleased) {
      changed_.wait(lock, [&] { return stopping_ || released_.count(path) > 0; });
    }
  }
  if (response.behaviour != HttpResponse::Behaviour::closeWithoutAnswer) respond(fd, response);
  {
    std::lock_guard lock(mutex_);
    openConnections_.erase(fd);
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

void HttpServer::respond(int fd, const HttpResponse& response) {
  const std::uint64_t total = std::max<std::uint64_t>(response.size, response.body.size());
  const bool drop = response.behaviour == HttpResponse::Behaviour::dropMidBody ||
                    response.behaviour == HttpResponse::Behaviour::stallMidBody;
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  head += response.chunked ? "Transfer-Encoding: chunked\r\n"
                           : "Content-Length: " + std::to_string(total) + "\r\n";
  head += "Connection: close\r\n\r\n";
  if (!sendAll(fd, head)) return;

  // The body in blocks: the literal body first, then zeros up to the total size.
  const std::uint64_t toSend = drop ? total / 2 : total;
  static const std::string zeros(64 * 1024, '\0');
  std::uint64_t sent = 0;
  while (sent < toSend) {
    const char* data;
    size_t n;
    if (sent < response.body.size()) {
      data = response.body.data() + sent;
      n = static_cast<size_t>(std::min<std::uint64_t>(response.body.size() - sent, toSend - sent));
    } else {
      data = zeros.data();
      n = static_cast<size_t>(std::min<std::uint64_t>(zeros.size(), toSend - sent));
    }
    if (response.chunked) {
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", n);
      if (!sendAll(fd, size) || !sendAll(fd, data, n) || !sendAll(fd, "\r\n")) return;
    } else if (!sendAll(fd, data, n)) {
      return;
    }
    sent += n;
  }
  if (response.chunked && !drop) sendAll(fd, "0\r\n\r\n");
  if (response.behaviour == HttpResponse::Behaviour::stallMidBody) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopping_; });
  }
}

}  // namespace testing_support
