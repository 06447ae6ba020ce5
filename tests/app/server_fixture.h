// Starts the real lunavex-analyzer binary on 127.0.0.1:0 in a private temporary
// folder and talks to it over HTTP.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lxtest {

namespace fs = std::filesystem;

// A server that closes a connection while the client still writes must not kill
// the test process.
inline const bool kIgnoreSigpipe = (signal(SIGPIPE, SIG_IGN), true);

inline std::string binaryPath() { return std::string(LX_BINARY_DIR) + "/lunavex-analyzer"; }

// A fresh folder under the system's temporary folder, removed on destruction.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string t = (fs::temp_directory_path() / "lx-test-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// Result of running the binary to completion.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Environment for a child: the current one with TMPDIR and XDG_CONFIG_HOME replaced.
inline std::vector<std::string> childEnv(const fs::path& tmp, const fs::path& config) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (s.rfind("TMPDIR=", 0) == 0 || s.rfind("XDG_CONFIG_HOME=", 0) == 0) continue;
    env.push_back(s);
  }
  env.push_back("TMPDIR=" + tmp.string());
  env.push_back("XDG_CONFIG_HOME=" + config.string());
  return env;
}

inline std::vector<char*> cstrs(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Spawns the binary with stdout and stderr on pipes.
inline pid_t spawnBinary(const std::vector<std::string>& args, const fs::path& tmp,
                         const fs::path& config, int& outFd, int& errFd) {
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&fa, outPipe[0]);
  posix_spawn_file_actions_addclose(&fa, errPipe[0]);
  std::vector<std::string> argv{binaryPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto env = childEnv(tmp, config);
  auto cargv = cstrs(argv);
  auto cenv = cstrs(env);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, cargv.data(), cenv.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(outPipe[1]);
  close(errPipe[1]);
  outFd = outPipe[0];
  errFd = errPipe[0];
  return pid;
}

inline std::string readAll(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  close(fd);
  return s;
}

// Waits for the process; nullopt if it has not ended within the timeout.
inline std::optional<int> waitExit(pid_t pid, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    int st = 0;
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

// Runs the binary to completion (for command lines that must end by themselves).
inline RunResult runBinary(const std::vector<std::string>& args, const fs::path& tmp,
                           const fs::path& config, std::chrono::seconds timeout = std::chrono::seconds(60)) {
  int outFd = -1, errFd = -1;
  pid_t pid = spawnBinary(args, tmp, config, outFd, errFd);
  RunResult r;
  if (pid < 0) return r;
  std::thread t([&] { r.err = readAll(errFd); });
  r.out = readAll(outFd);
  t.join();
  auto st = waitExit(pid, timeout);
  if (!st) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  r.status = st.value_or(-1);
  return r;
}

// A running server in its own TMPDIR and configuration folder.
class ServerProcess {
 public:
  TempDir tmp;
  TempDir config;
  pid_t pid = -1;
  std::string url;   // "http://127.0.0.1:PORT/"
  std::string host;  // "127.0.0.1"
  int port = 0;
  std::string stdoutText;

  // Starts the binary with -no-browser -listen 127.0.0.1:0 plus `extra`, and waits
  // for the address line. Returns nullptr when it does not come up.
  static std::unique_ptr<ServerProcess> start(std::vector<std::string> extra = {}) {
    auto s = std::make_unique<ServerProcess>();
    std::vector<std::string> args{"-no-browser", "-listen", "127.0.0.1:0"};
    args.insert(args.end(), extra.begin(), extra.end());
    s->pid = spawnBinary(args, s->tmp.path, s->config.path, s->outFd_, s->errFd_);
    if (s->pid < 0) return nullptr;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{s->outFd_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[1024];
        ssize_t n = read(s->outFd_, buf, sizeof buf);
        if (n <= 0) break;
        s->stdoutText.append(buf, static_cast<size_t>(n));
        const std::string key = "Local interface: ";
        auto at = s->stdoutText.find(key);
        auto nl = at == std::string::npos ? at : s->stdoutText.find('\n', at);
        if (nl != std::string::npos && s->stdoutText.find("loopback.\n") != std::string::npos) {
          s->url = s->stdoutText.substr(at + key.size(), nl - at - key.size());
          auto hp = s->url.substr(7, s->url.size() - 8);  // strip "http://" and "/"
          auto colon = hp.rfind(':');
          s->host = hp.substr(0, colon);
          s->port = std::stoi(hp.substr(colon + 1));
          return s;
        }
      }
    }
    return nullptr;
  }

  httplib::Client client() const {
    httplib::Client c(host, port);
    c.set_connection_timeout(5, 0);
    c.set_read_timeout(60, 0);
    return c;
  }

  // The working folder the server created inside its TMPDIR (empty path if none).
  fs::path workingFolder() const {
    for (const auto& e : fs::directory_iterator(tmp.path))
      if (e.path().filename().string().rfind("lunavex-analyzer-", 0) == 0) return e.path();
    return {};
  }

  std::optional<int> waitForExit(std::chrono::milliseconds timeout) {
    auto st = waitExit(pid, timeout);
    if (st) pid = -1;
    return st;
  }

  ~ServerProcess() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
  }

 private:
  int outFd_ = -1;
  int errFd_ = -1;
};

// A multipart upload of one file in the form field "workbook".
inline httplib::Result uploadWorkbook(httplib::Client& c, const std::string& filename,
                                      const std::string& bytes) {
  httplib::MultipartFormDataItems items{
      {"workbook", bytes, filename,
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}};
  return c.Post("/analyze", items);
}

// The page as the browser would see it after a redirect.
inline std::string page(httplib::Client& c) {
  auto r = c.Get("/");
  return r ? r->body : std::string();
}

}  // namespace lxtest
