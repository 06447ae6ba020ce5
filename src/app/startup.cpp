// Process start: command line, settings, export mode, working folder, listener,
// console lines, browser, serving until quit.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/app.h"
#include "app/export.h"

extern char** environ;

namespace lx {

Status openPortableBrowser(const std::string& address) {
#ifdef __APPLE__
  const char* cmd = "open";
#else
  // On Linux "open" is an unrelated program (openvt); xdg-open opens the default browser.
  const char* cmd = "xdg-open";
#endif
  pid_t pid = 0;
  std::string arg = address;
  char* argv[] = {const_cast<char*>(cmd), arg.data(), nullptr};
  int rc = posix_spawnp(&pid, cmd, nullptr, nullptr, argv, environ);
  if (rc != 0) return Error(std::string("exec: \"") + cmd + "\": " + std::strerror(rc));
  // Reap the child whenever it ends; its exit status is never examined.
  std::thread([pid] {
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

namespace {

Result<std::string> makeWorkingFolder() {
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string templ = (base / "lunavex-analyzer-XXXXXXXX").string();
  // mkdtemp creates the folder readable and writable by the owner only.
  if (!mkdtemp(templ.data())) return Error::fromErrno("mkdir", templ, errno);
  return templ;
}

}  // namespace

int runMain(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string()
                                       : "lunavex-analyzer";
  ParsedCommandLine cl = parseCommandLine(args);
  if (cl.help) {
    std::cout << usageText(program);
    return 0;
  }
  if (!cl.error.empty()) {
    std::cerr << cl.error << "\n" << usageText(program);
    return 2;
  }
  const Options& opt = cl.options;

  loadLocalePreference();

  if (!opt.exportWorkbooks.empty()) {
    if (auto err = exportAllLocalizedWorkbooks(opt.exportWorkbooks)) {
      std::cerr << err->text() << "\n";
      return 1;
    }
    std::cout << "Exported " << localeTable().size() * 3 << " localized workbooks to "
              << opt.exportWorkbooks << "\n";
    return 0;
  }

  ::signal(SIGPIPE, SIG_IGN);

  if (auto err = loadPageTemplate()) {
    std::cerr << err->text() << "\n";
    return 1;
  }

  auto dir = makeWorkingFolder();
  if (!dir) {
    std::cerr << dir.error().text() << "\n";
    return 1;
  }

  portableApp app;
  app.mode = Mode::OneWithMany;
  app.tmpDir = *dir;

  httplib::Server srv;
  app.srv = &srv;
  configureServer(srv);
  registerRoutes(srv, app);

  // A refused or unopenable listen address is fatal; the still empty working folder
  // goes with it.
  auto fail = [&](const std::string& text) {
    std::cerr << text << "\n";
    std::error_code ec;
    std::filesystem::remove_all(app.tmpDir, ec);
    return 1;
  };
  auto addr = parseListenAddress(opt.listen);
  if (!addr) return fail(addr.error().text());
  int port = addr->port;
  if (port == 0) {
    port = srv.bind_to_any_port(addr->bindHost);
    if (port <= 0) return fail("listen tcp " + opt.listen + ": cannot open the listener");
  } else if (!srv.bind_to_port(addr->bindHost, port)) {
    return fail("listen tcp " + opt.listen + ": address already in use or not available");
  }
  const std::string hostPart =
      addr->bindHost.find(':') != std::string::npos ? "[" + addr->bindHost + "]" : addr->bindHost;
  const std::string url = "http://" + hostPart + ":" + std::to_string(port) + "/";

  std::cout << kAppName << " v" << kAppVersion << "\n"
            << "Local interface: " << url << "\n"
            << "Data remains on this computer; the server listens only on loopback." << std::endl;

  if (!opt.noBrowser) {
    if (openPortableBrowser(url)) std::cerr << "Open this URL in a browser: " << url << std::endl;
  }

  bool served = srv.listen_after_bind();
  {
    // The shutdown task has finished with the server before it goes away.
    std::thread quit;
    {
      std::lock_guard lk(app.mu);
      quit = std::move(app.quitThread);
    }
    if (quit.joinable()) quit.join();
  }
  if (app.quitRequested) {
    std::error_code ec;
    std::filesystem::remove_all(app.tmpDir, ec);
    return 0;
  }
  if (!served) std::cerr << "serve: the listener failed" << "\n";
  return 1;
}

}  // namespace lx
