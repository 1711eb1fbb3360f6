#include "tests/support/https_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "tests/support/process.h"

extern char** environ;

namespace testing_support {
namespace {

// argv: folder, certificate, key, "modern", "lax" (any key, signature and cipher) or "tls1" (lax, and TLS 1.0
// only), then pairs of a path and the Location it redirects to.
constexpr const char* kServerScript = R"(
import http.server, os, ssl, sys
os.chdir(sys.argv[1])
redirects = dict(zip(sys.argv[5::2], sys.argv[6::2]))
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args): pass
    def do_GET(self):
        if self.path in redirects:
            self.send_response(302)
            self.send_header("Location", redirects[self.path])
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            super().do_GET()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
if sys.argv[4] != "modern":
    context.set_ciphers("ALL:@SECLEVEL=0")
if sys.argv[4] == "tls1":
    context.minimum_version = ssl.TLSVersion.TLSv1
    context.maximum_version = ssl.TLSVersion.TLSv1
context.load_cert_chain(sys.argv[2], sys.argv[3])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

// argv: the log file, which gets each request line.
constexpr const char* kProxyScript = R"(
import socket, sys, threading
log = open(sys.argv[1], "a", buffering=1)
server = socket.create_server(("127.0.0.1", 0))
print(server.getsockname()[1], flush=True)
def pipe(source, sink):
    try:
        while data := source.recv(65536):
            sink.sendall(data)
    except OSError:
        pass
    for end in (source, sink):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
def handle(client):
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = client.recv(4096)
        if not chunk:
            return client.close()
        head += chunk
    line = head.split(b"\r\n")[0].decode()
    log.write(line + "\n")
    method, target = line.split(" ")[:2]
    if method != "CONNECT":
        client.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
        return client.close()
    host, port = target.rsplit(":", 1)
    upstream = socket.create_connection((host.strip("[]"), int(port)))
    client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
    threading.Thread(target=pipe, args=(client, upstream), daemon=True).start()
    pipe(upstream, client)
while True:
    connection, _ = server.accept()
    threading.Thread(target=handle, args=(connection,), daemon=True).start()
)";

// Every server a test starts ends by itself after this long, also when the test dies first.
constexpr const char* kServerLifetime = "120";

// Starts `args` (looked up on PATH) in `folder` (empty: here) with stdout to `outFd` (or /dev/null) and
// stderr to /dev/null.
int spawn(const std::vector<std::string>& args, int outFd, const std::filesystem::path& folder = {}) {
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Runs `args` to the end; throws when it fails.
void runTool(const std::vector<std::string>& args) {
  const int pid = spawn(args, -1);
  const int status = pid < 0 ? -1 : waitForChild(pid, args.front() + " " + args[1]);
  if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(args.front() + " " + args[1] + " failed making a test certificate");
  }
}

// Starts a server whose stdout tells its port: the first line holding digits after `marker` (a colon, or
// the start of the line). Returns the pid; throws when it does not start.
int startServer(const std::vector<std::string>& args, const std::string& marker, std::uint16_t& port,
                const std::filesystem::path& folder = {}) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> bounded{"timeout", kServerLifetime};
  bounded.insert(bounded.end(), args.begin(), args.end());
  const int pid = spawn(bounded, pipeFds[1], folder);
  ::close(pipeFds[1]);
  std::string line;
  char c;
  // The port is awaited for as long as any child may run, not for the server's whole lifetime.
  const auto until = std::chrono::steady_clock::now() + kChildTimeLimit;
  auto readable = [&] {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd wanted{pipeFds[0], POLLIN, 0};
    return left.count() > 0 && ::poll(&wanted, 1, static_cast<int>(left.count())) == 1;
  };
  while (readable() && ::read(pipeFds[0], &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line.find(marker) != std::string::npos) break;
    line.clear();
  }
  ::close(pipeFds[0]);
  const std::size_t digits = marker.empty() ? 0 : line.rfind(':') + 1;
  if (pid < 0 || line.size() <= digits) {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    throw std::runtime_error(args.front() + " could not start a test server");
  }
  port = static_cast<std::uint16_t>(std::stoi(line.substr(digits)));
  return pid;
}

void stopServer(int pid) {
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    waitForChild(pid, "a test server");
  }
}

}  // namespace

HttpsFileServer::HttpsFileServer(const std::filesystem::path& root)
    : certificate_(root.parent_path() / "server-cert.pem"), key_(root.parent_path() / "server-key.pem") {
  runTool({"openssl",
           "req",
           "-x509",
           "-newkey",
           "ec",
           "-pkeyopt",
           "ec_paramgen_curve:prime256v1",
           "-nodes",
           "-keyout",
           key_.string(),
           "-out",
           certificate_.string(),
           "-days",
           "1",
           "-subj",
           "/CN=127.0.0.1",
           "-addext",
           "subjectAltName=IP:127.0.0.1",
           "-addext",
           "extendedKeyUsage=serverAuth"});
  pid_ = startServer(
      {"python3", "-c", kServerScript, root.string(), certificate_.string(), key_.string(), "modern"}, "",
      port_);
}

HttpsFileServer::~HttpsFileServer() { stopServer(pid_); }

std::string HttpsFileServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

TestCertificateAuthority::TestCertificateAuthority(std::filesystem::path folder)
    : folder_(std::move(folder)), root_{folder_ / "root.pem", folder_ / "root-key.pem"} {
  runTool({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
           "-keyout", root_.key.string(), "-out", root_.certificate.string(), "-days", "30", "-sha256",
           "-subj", "/CN=Test Root"});
}

TestCredential TestCertificateAuthority::issue(const std::string& name, const LeafFlaws& flaws) {
  const TestCredential leaf{folder_ / (name + ".pem"), folder_ / (name + "-key.pem"), nextSerial_++};
  const auto request = folder_ / (name + ".csr");
  const auto extensions = folder_ / (name + ".ext");
  std::ofstream(extensions) << (flaws.altName ? "subjectAltName=IP:127.0.0.1\n" : "")
                            << (flaws.serverAuth ? "extendedKeyUsage=serverAuth\n" : "")
                            << "basicConstraints=CA:FALSE\n";
  std::vector<std::string> newKey{"openssl", "req", "-new", "-newkey", flaws.key, "-nodes"};
  if (flaws.key == "ec") newKey.insert(newKey.end(), {"-pkeyopt", "ec_paramgen_curve:prime256v1"});
  newKey.insert(newKey.end(),
                {"-keyout", leaf.key.string(), "-out", request.string(), "-subj", "/CN=127.0.0.1"});
  runTool(newKey);
  runTool({"openssl", "x509", "-req", "-in", request.string(), "-CA", root_.certificate.string(), "-CAkey",
           root_.key.string(), "-set_serial", std::to_string(leaf.serial), "-days",
           std::to_string(flaws.days), "-" + flaws.digest, "-extfile", extensions.string(), "-out",
           leaf.certificate.string()});
  return leaf;
}

std::filesystem::path TestCertificateAuthority::status(const TestCredential& credential, bool revoked) {
  const auto stem = credential.certificate.stem().string();
  const auto request = folder_ / (stem + "-ocsp.req");
  const auto index = folder_ / (stem + "-index.txt");
  const auto answer = folder_ / (stem + "-ocsp.der");
  runTool({"openssl", "ocsp", "-issuer", root_.certificate.string(), "-cert", credential.certificate.string(),
           "-no_nonce", "-reqout", request.string()});
  // The `openssl ca` database: the one certificate, revoked or valid, by its serial in hex.
  char serial[16];
  std::snprintf(serial, sizeof serial, "%04X", credential.serial);
  std::ofstream(index) << (revoked ? "R" : "V") << "\t351231235959Z\t" << (revoked ? "240101000000Z" : "")
                       << "\t" << serial << "\tunknown\t/CN=127.0.0.1\n";
  runTool({"openssl", "ocsp", "-index", index.string(), "-rsigner", root_.certificate.string(), "-rkey",
           root_.key.string(), "-CA", root_.certificate.string(), "-reqin", request.string(), "-respout",
           answer.string(), "-ndays", "1"});
  return answer;
}

TlsTestServer::TlsTestServer(const std::filesystem::path& root, const TestCredential& credential,
                             const TlsServerSettings& settings) {
  if (!settings.stapledStatus.empty()) {
    pid_ = startServer(
        {"openssl", "s_server", "-WWW", "-accept", "127.0.0.1:0", "-cert", credential.certificate.string(),
         "-key", credential.key.string(), "-status_file", settings.stapledStatus.string()},
        "ACCEPT", port_, root);
    return;
  }
  std::vector<std::string> args{"python3",
                                "-c",
                                kServerScript,
                                root.string(),
                                credential.certificate.string(),
                                credential.key.string(),
                                settings.tls10Only ? "tls1" : "lax"};
  for (const auto& [path, location] : settings.redirects) args.insert(args.end(), {path, location});
  pid_ = startServer(args, "", port_);
}

TlsTestServer::~TlsTestServer() { stopServer(pid_); }

std::string TlsTestServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

ConnectProxy::ConnectProxy(std::filesystem::path log) : log_(std::move(log)) {
  pid_ = startServer({"python3", "-c", kProxyScript, log_.string()}, "", port_);
}

ConnectProxy::~ConnectProxy() { stopServer(pid_); }

std::string ConnectProxy::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> ConnectProxy::requests() const {
  std::vector<std::string> lines;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string laxOpenSslConfiguration(const std::filesystem::path& file) {
  std::ofstream(file) << "openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = lax\n"
                         "[lax]\nMinProtocol = TLSv1\nCipherString = ALL:@SECLEVEL=0\n";
  return "OPENSSL_CONF=" + file.string();
}

}  // namespace testing_support
