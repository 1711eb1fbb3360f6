#include "tests/apns/apns_client.h"

#include <curl/curl.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "platform/encoding/base64.h"

namespace apns_testing {
namespace {

EVP_PKEY* readKey(const std::filesystem::path& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) throw std::runtime_error("cannot read " + path.string());
  EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  if (!key) throw std::runtime_error("no key in " + path.string());
  return key;
}

std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* user) {
  const std::string line(data, size * count);
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    static_cast<H2Reply*>(user)->headers.emplace_back(name, value);
  }
  return size * count;
}

}  // namespace

void writeSigningKey(const std::filesystem::path& path) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  FILE* file = std::fopen(path.c_str(), "w");
  const bool written =
      key && file && PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  if (file) std::fclose(file);
  EVP_PKEY_free(key);
  if (!written) throw std::runtime_error("cannot write a key to " + path.string());
}

std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

std::string providerToken(const std::filesystem::path& keyFile, const std::string& keyId,
                          const std::string& team, long long issuedAt) {
  const std::string signingInput =
      platform::encoding::base64Url(R"({"alg":"ES256","kid":")" + keyId + R"("})") + "." +
      platform::encoding::base64Url(R"({"iss":")" + team + R"(","iat":)" + std::to_string(issuedAt) + "}");
  EVP_PKEY* key = readKey(keyFile);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  std::size_t length = 0;
  std::string der;
  if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
      EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(signingInput.data()),
                     signingInput.size()) == 1) {
    der.resize(length);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(der.data()), &length,
                   reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size());
    der.resize(length);
  }
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  // JWS wants r and s, 32 bytes each, where OpenSSL gives DER.
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
  ECDSA_SIG* signature = d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der.size()));
  if (!signature) throw std::runtime_error("no signature");
  std::string raw(64, '\0');
  BN_bn2binpad(ECDSA_SIG_get0_r(signature), reinterpret_cast<unsigned char*>(raw.data()), 32);
  BN_bn2binpad(ECDSA_SIG_get0_s(signature), reinterpret_cast<unsigned char*>(raw.data()) + 32, 32);
  ECDSA_SIG_free(signature);
  return signingInput + "." + platform::encoding::base64Url(raw);
}

std::string H2Reply::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return {};
}

H2Session::H2Session(std::filesystem::path caFile) : caFile_(std::move(caFile)), curl_(curl_easy_init()) {}
H2Session::~H2Session() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

H2Reply H2Session::call(const std::string& method, const std::string& url,
                        const std::vector<std::string>& headers, const std::string& body) {
  H2Reply reply;
  CURL* curl = static_cast<CURL*>(curl_);
  curl_slist* list = nullptr;
  for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
  // No "Expect: 100-continue" and no form content type: a provider sends neither.
  list = curl_slist_append(list, "Expect:");
  list = curl_slist_append(list, "Content-Type:");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(curl, CURLOPT_CAINFO, caFile_.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);  // the handle may have posted before
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10'000L);
  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    long version = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
    reply.http2 = version == CURL_HTTP_VERSION_2_0;
    long opened = 0;
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &opened);
    connections_ += opened;
  } else {
    reply.error = curl_easy_strerror(code);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(list);
  return reply;
}

H2Reply h2Call(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
               const std::string& body, const std::filesystem::path& caFile) {
  return H2Session(caFile).call(method, url, headers, body);
}

}  // namespace apns_testing

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>

namespace apns_testing {
namespace {

std::string frameHeader(std::size_t length, std::uint8_t type, std::uint8_t flags, std::uint32_t stream) {
  std::string header;
  header += static_cast<char>((length >> 16) & 0xFF);
  header += static_cast<char>((length >> 8) & 0xFF);
  header += static_cast<char>(length & 0xFF);
  header += static_cast<char>(type);
  header += static_cast<char>(flags);
  for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((stream >> shift) & 0xFF);
  return header;
}

int connectTo(const std::string& url) {
  const auto colon = url.rfind(':');
  const int port = std::stoi(url.substr(colon + 1));
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot connect to " + url);
  }
  return fd;
}

}  // namespace

std::string pingFrame(unsigned counter) {
  std::string payload(8, '\0');
  for (int i = 0; i < 4; ++i) payload[4 + i] = static_cast<char>((counter >> (24 - 8 * i)) & 0xFF);
  return frameHeader(8, 0x6, 0, 0) + payload;
}

std::string openAndResetFrames(unsigned id) {
  // HPACK static table entries: :method GET, :scheme https, :path /.
  const std::string block = "\x82\x87\x84";
  const std::string cancel("\x00\x00\x00\x08", 4);
  return frameHeader(block.size(), 0x1, 0x4, id) + block + frameHeader(4, 0x3, 0, id) + cancel;
}

bool serverClosesAfter(const std::string& url, const std::string& frames, const std::filesystem::path& caFile,
                       int seconds) {
  std::signal(SIGPIPE, SIG_IGN);  // the server may close while the flood is still being written
  const int fd = connectTo(url);
  timeval timeout{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  const unsigned char alpn[] = "\x02h2";
  SSL_CTX_set_alpn_protos(context, alpn, 3);
  SSL* ssl = SSL_new(context);
  SSL_set_fd(ssl, fd);
  bool closed = false;
  if (SSL_connect(ssl) == 1) {
    const std::string preface =
        std::string("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") + frameHeader(0, 0x4, 0, 0) + frames;
    SSL_write(ssl, preface.data(), static_cast<int>(preface.size()));
    char buffer[4096];
    for (;;) {
      const int count = SSL_read(ssl, buffer, sizeof buffer);
      if (count > 0) continue;
      const int error = SSL_get_error(ssl, count);
      // A receive timeout surfaces as a read to retry (or a system call error with EAGAIN): the server kept
      // the connection.
      const bool timedOut = error == SSL_ERROR_WANT_READ ||
                            (error == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK));
      closed = !timedOut;
      break;
    }
  }
  SSL_free(ssl);
  SSL_CTX_free(context);
  ::close(fd);
  return closed;
}

SilentConnection::SilentConnection(const std::string& url) : fd_(connectTo(url)) {}
SilentConnection::~SilentConnection() { ::close(fd_); }

}  // namespace apns_testing
