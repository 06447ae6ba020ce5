// The application shell: command line, start-up, the loopback server and its routes.
#pragma once

#include <string>
#include <vector>

#include "app/state.h"
#include "common/error.h"
#include "localization/locale.h"

namespace httplib {
class Server;
}

namespace lx {

inline constexpr const char* kAppName = "Lunavex Analyzer";
inline constexpr const char* kAppVersion = "1.0.0";

struct Options {
  std::string exportWorkbooks;
  bool noBrowser = false;
  std::string listen = "127.0.0.1:0";
};

// Outcome of parsing the command line.
struct ParsedCommandLine {
  Options options;
  bool help = false;   // -h / -help: print usage, exit 0
  std::string error;   // non-empty: print it and the usage on stderr, exit 2
};

// Single-dash options: "-name value", "-name=value" (a double dash is accepted too);
// a switch alone is on; parsing stops at the first non-option argument or "--".
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usageText(const std::string& program);

// Host and port of a "-listen" value. Only loopback hosts are accepted: IPv4
// 127.0.0.0/8, the IPv6 loopback address, and "localhost".
struct ListenAddress {
  std::string bindHost;  // what to bind ("127.0.0.1", "::1", ...)
  int port = 0;
};
Result<ListenAddress> parseListenAddress(const std::string& value);
bool isLoopbackHost(const std::string& host);

// Starts the system's browser command on the address without waiting for it.
Status openPortableBrowser(const std::string& address);

std::string analyzeLabel();
std::string quitLabel();
bool modeCanReadDetected(Mode selected, Mode detected);

// Loads the page template (once); an error stops the program at start.
Status loadPageTemplate();
// The page for the current state and locale. The caller holds app.mu.
Result<std::string> renderPageLocked(const portableApp& app);
// Registers every route on the server, bound to the one application record.
void registerRoutes(httplib::Server& srv, portableApp& app);
// Applies the server limits: body size, timeouts, refused encodings, exception handler.
void configureServer(httplib::Server& srv);

// The whole program; returns the exit status.
int runMain(int argc, char** argv);

}  // namespace lx
