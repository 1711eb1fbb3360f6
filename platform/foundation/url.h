#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A well-formed absolute URL, the stand-in for the platform's `URL`; values only come from the factories.
class URL {
 public:
  // `URL(string:)`: the URL for a well-formed absolute URL text (any scheme), none for anything else.
  static std::optional<URL> fromString(std::string_view text);
  // `URL(string:)` as apps built for iOS 17 and later have it: invalid characters (a space, raw non-ASCII
  // letters) are percent-encoded as UTF-8 first (url_invalid_characters.h), then the text is parsed as
  // `fromString` parses it.
  static std::optional<URL> fromStringEncodingInvalidCharacters(std::string_view text);
  // `URL(fileURLWithPath:)`: the file URL for an absolute path; a relative path is taken from the working
  // folder.
  static URL fileURLWithPath(const std::string& path);

  // The whole URL in normalised form ("https://host/a%20b").
  const std::string& absoluteString() const { return text_; }
  // The scheme in lower case ("https", "file").
  const std::string& scheme() const { return scheme_; }
  // The host name, empty for file URLs without one.
  const std::string& host() const { return host_; }
  // The path with percent escapes decoded; for a file URL this is the file system path.
  const std::string& path() const { return path_; }
  bool isFileURL() const { return scheme_ == "file"; }

  friend bool operator==(const URL&, const URL&) = default;

 private:
  URL() = default;
  std::string text_, scheme_, host_, path_;
};

}  // namespace platform
