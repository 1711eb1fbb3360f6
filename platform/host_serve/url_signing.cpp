#include "platform/host_serve/url_signing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "platform/encoding/base64.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/hex.h"
#include "platform/foundation/owned_paths.h"
#include "platform/host_serve/digest.h"

namespace platform::host_serve {
namespace {

// A key file holds a few lines; anything larger is a wrong path.
constexpr std::size_t kMaxKeyFileBytes = 64 * 1024;
// 256 bits: the HMAC's own strength. Shorter secrets are guessable offline from one signed URL.
constexpr std::size_t kMinSecretBytes = 32;

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool isKeyIdCharacter(unsigned char c) { return isUnreserved(c) && c != '~'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

QueryParameters sortedWithout(const QueryParameters& query, std::string_view left) {
  QueryParameters sorted;
  for (const auto& parameter : query) {
    if (parameter.first != left) sorted.push_back(parameter);
  }
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

std::string joinedQuery(const QueryParameters& sorted) {
  std::string out;
  for (const auto& [name, value] : sorted) {
    if (!out.empty()) out.push_back('&');
    out += percentEncoded(name) + "=" + percentEncoded(value);
  }
  return out;
}

std::optional<std::string> valueOf(const QueryParameters& query, std::string_view name) {
  std::optional<std::string> found;
  for (const auto& [key, value] : query) {
    if (key != name) continue;
    if (found) return std::string("\x01");  // given twice: never a valid value below
    found = value;
  }
  return found;
}

}  // namespace

Result<SigningKeys, std::string> SigningKeys::load(const std::string& path) {
  // Whoever may write the file may mint URLs, and whoever may read it too: the user's (or root's) own file,
  // written by no one else and readable by no one outside its group.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat status {};
  const bool regular = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  const Result<void, std::string> checked = regular ? checkPrivate(fd, path) : Result<void, std::string>();
  if (fd >= 0) ::close(fd);
  if (!regular) return Failure{"--signing-key-file \"" + path + "\" is not a readable file"};
  if (!checked)
    return Failure{"--signing-key-file " + checked.error() + "; make it private (chmod 600 or 640)"};
  if ((status.st_mode & S_IROTH) != 0) {
    return Failure{"--signing-key-file \"" + path +
                   "\" can be read by every user; make it private (chmod 600 or 640)"};
  }
  auto text = readWholeFile(path, kMaxKeyFileBytes);
  if (!text) return Failure{"--signing-key-file \"" + path + "\" cannot be read"};
  auto keys = parse(stringView(*text));
  if (!keys) return Failure{"--signing-key-file \"" + path + "\": " + keys.error()};
  return keys;
}

Result<SigningKeys, std::string> SigningKeys::parse(std::string_view text) {
  SigningKeys keys;
  int number = 0;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    line = line.substr(0, line.find('#'));
    const auto words = splitWords(line);
    if (words.empty()) continue;
    const std::string where = "line " + std::to_string(number);
    if (words.size() != 2) return Failure{where + " is not \"ID SECRET\""};
    const std::string_view id = words[0];
    if (id.size() > 64 || !std::all_of(id.begin(), id.end(), [](char c) { return isKeyIdCharacter(c); }))
      return Failure{where + ": the key id may hold up to 64 letters, digits, \".\", \"_\" and \"-\""};
    if (words[1].size() < kMinSecretBytes)
      return Failure{where + ": the secret is shorter than " + std::to_string(kMinSecretBytes) + " bytes"};
    if (keys.find(id)) return Failure{where + ": the key id \"" + std::string(id) + "\" is given twice"};
    keys.keys_.push_back({std::string(id), std::string(words[1])});
  }
  if (keys.keys_.empty()) return Failure{std::string("the file holds no key")};
  return keys;
}

const SigningKey* SigningKeys::find(std::string_view id) const {
  for (const auto& key : keys_) {
    if (key.id == id) return &key;
  }
  return nullptr;
}

std::string percentEncoded(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte)) {
      out.push_back(c);
    } else {
      out.push_back('%');
      appendHexByte(out, byte, HexLetters::upper);
    }
  }
  return out;
}

std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::string signingText(std::string_view path, const QueryParameters& query) {
  return std::string(path) + "\n" + joinedQuery(sortedWithout(query, kSignatureParameter));
}

std::string urlSignature(const SigningKey& key, std::string_view path, const QueryParameters& query) {
  const Sha256Digest digest = hmacSha256(key.secret, signingText(path, query));
  return encoding::base64Url(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::optional<SignatureProblem> checkSignature(const SigningKeys& keys, std::string_view path,
                                               const QueryParameters& query,
                                               std::chrono::system_clock::time_point now) {
  const auto signature = valueOf(query, kSignatureParameter);
  if (!signature) return SignatureProblem{"the URL is not signed", std::string(kSignatureParameter)};
  const auto id = valueOf(query, kKeyIdParameter);
  if (!id) return SignatureProblem{"the URL names no key", std::string(kKeyIdParameter)};
  const SigningKey* key = keys.find(*id);
  if (!key) return SignatureProblem{"the URL's key is not known here", std::string(kKeyIdParameter)};
  if (!equalInConstantTime(*signature, urlSignature(*key, path, query)))
    return SignatureProblem{"the URL's signature does not match", std::string(kSignatureParameter)};
  // Checked after the signature, so only the URL's owner learns that it expired.
  if (const auto expiry = valueOf(query, kExpiryParameter)) {
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(expiry->data(), expiry->data() + expiry->size(), seconds);
    if (error != std::errc() || end != expiry->data() + expiry->size())
      return SignatureProblem{"exp must be Unix seconds", std::string(kExpiryParameter)};
    const auto nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    if (nowSeconds >= seconds) return SignatureProblem{"the URL expired", std::string(kExpiryParameter)};
  }
  return std::nullopt;
}

Result<std::string, std::string> signUrl(std::string_view url, const SigningKey& key,
                                         const QueryParameters& extra) {
  std::string_view origin;
  if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos) {
    const std::size_t slash = url.find('/', scheme + 3);
    if (slash == std::string_view::npos) return Failure{std::string("the URL has no path")};
    origin = url.substr(0, slash);
    url.remove_prefix(slash);
  }
  if (url.empty() || url.front() != '/') return Failure{std::string("the URL's path must start with \"/\"")};
  url = url.substr(0, url.find('#'));
  const std::size_t mark = url.find('?');
  const std::string_view path = url.substr(0, mark);
  QueryParameters query;
  if (mark != std::string_view::npos) {
    std::string_view rest = url.substr(mark + 1);
    while (!rest.empty()) {
      const std::size_t amp = std::min(rest.find('&'), rest.size());
      const std::string_view pair = rest.substr(0, amp);
      rest.remove_prefix(std::min(amp + 1, rest.size()));
      if (pair.empty()) continue;
      const std::size_t equals = pair.find('=');
      auto name = percentDecoded(pair.substr(0, equals));
      auto value = percentDecoded(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
      if (!name || !value)
        return Failure{"the query has a malformed escape in \"" + std::string(pair) + "\""};
      if (*name == kSignatureParameter || *name == kKeyIdParameter) continue;
      query.emplace_back(std::move(*name), std::move(*value));
    }
  }
  for (const auto& parameter : extra) {
    std::erase_if(query, [&](const auto& given) { return given.first == parameter.first; });
    query.push_back(parameter);
  }
  query.emplace_back(kKeyIdParameter, key.id);
  const std::string signature = urlSignature(key, path, query);
  return std::string(origin) + std::string(path) + "?" +
         joinedQuery(sortedWithout(query, kSignatureParameter)) + "&" + std::string(kSignatureParameter) +
         "=" + signature;
}

}  // namespace platform::host_serve
