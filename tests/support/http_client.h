#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// One HTTP exchange as a test sees it; status 0 with `error` when there was no answer.
struct HttpReply {
  long status = 0;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string error;

  std::string header(const std::string& lowercaseName) const;
};

struct HttpCall {
  HttpCall(std::string method_, std::string url_, std::string body_ = "",
           std::vector<std::string> headers_ = {}, std::string unixSocket_ = "")
      : method(std::move(method_)),
        url(std::move(url_)),
        body(std::move(body_)),
        headers(std::move(headers_)),
        unixSocket(std::move(unixSocket_)) {}

  std::string method;
  std::string url;  // "http://127.0.0.1:1234/path?query"
  std::string body;
  std::vector<std::string> headers;  // "Name: value"
  std::string unixSocket;            // when set, the connection goes there (the URL's host is ignored)
  std::chrono::milliseconds timeout{30'000};
};

// Sends the call with libcurl and collects the answer.
HttpReply httpCall(const HttpCall& call);
HttpReply httpGet(const std::string& url);
HttpReply httpPostJson(const std::string& url, const std::string& body);

}  // namespace testing_support
