/*
 * Parses the command line into Options and checks the listen address. Arguments are read left to
 * right against a small option table, which also drives the usage text. Each problem is returned
 * as an error string in ParsedCommandLine instead of being printed. A listen value is split into
 * host and port, the port is range-checked, and the host is accepted only when it is a loopback
 * address; localhost is bound as 127.0.0.1.
 */
#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "app/app.h"

namespace lx {

namespace {

// One row of the option table; isSwitch marks a boolean option that never takes the following
// argument as its value.
struct OptionSpec {
  const char* name;
  bool isSwitch;
  const char* usage;
  const char* defaultValue;  // shown in the usage list when non-empty
};

// Sorted by name, as the usage list shows them.
constexpr OptionSpec kOptions[] = {
    {"export-workbooks", false, "write all localized input workbooks and exit", ""},
    {"listen", false, "loopback listen address", "127.0.0.1:0"},
    {"no-browser", true, "do not open the default browser", ""},
};

// Linear search by exact name; unknown names give nullptr.
const OptionSpec* findOption(std::string_view name) {
  for (const auto& o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

// Only the six spellings in each list are accepted; anything else, such as "yes", returns false
// and leaves out untouched.
bool parseBool(std::string_view v, bool& out) {
  static constexpr std::string_view t[] = {"1", "t", "T", "true", "TRUE", "True"};
  static constexpr std::string_view f[] = {"0", "f", "F", "false", "FALSE", "False"};
  if (std::find(std::begin(t), std::end(t), v) != std::end(t)) return out = true, true;
  if (std::find(std::begin(f), std::end(f), v) != std::end(f)) return out = false, true;
  return false;
}

}  // namespace

std::string usageText(const std::string& program) {
  std::string s = "Usage of " + program + ":\n";
  for (const auto& o : kOptions) {
    s += "  -";
    s += o.name;
    if (!o.isSwitch) s += " string";
    s += "\n    \t";
    s += o.usage;
    if (*o.defaultValue) s += std::string(" (default \"") + o.defaultValue + "\")";
    s += "\n";
  }
  return s;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine out;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    // A lone "-" also ends the options, because it is shorter than two characters.
    if (a.size() < 2 || a[0] != '-') break;  // first non-option argument ends the options
    size_t dashes = (a[1] == '-') ? 2 : 1;
    if (dashes == 2 && a.size() == 2) break;  // "--"
    std::string_view body = a.substr(dashes);
    // Three or more dashes, and a name that starts with '=', are syntax errors, e.g. "---x" or
    // "-=1".
    if (body.empty() || body[0] == '-' || body[0] == '=') {
      out.error = "bad flag syntax: " + std::string(a);
      return out;
    }
    std::string_view name = body;
    std::string_view value;
    bool hasValue = false;
    if (auto eq = body.find('='); eq != std::string_view::npos) {
      name = body.substr(0, eq);
      value = body.substr(eq + 1);
      hasValue = true;
    }
    // Help takes effect whatever follows it, but not after an error in an earlier argument,
    // because errors return at once.
    if (name == "h" || name == "help") {
      out.help = true;
      return out;
    }
    const OptionSpec* known = findOption(name);
    if (!known) {
      out.error = "flag provided but not defined: -" + std::string(name);
      return out;
    }
    if (known->isSwitch) {
      bool on = true;
      // "-no-browser=false" turns the switch off, but "-no-browser false" does not: the switch
      // never consumes "false", which then ends the options as a non-option argument.
      if (hasValue && !parseBool(value, on)) {
        out.error = "invalid boolean value \"" + std::string(value) + "\" for -" + std::string(name);
        return out;
      }
      // Every switch lands in noBrowser, because it is the table's only switch.
      out.options.noBrowser = on;
      continue;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) {
        out.error = "flag needs an argument: -" + std::string(name);
        return out;
      }
      // The next argument is taken as the value even when it begins with a dash, so "-listen -x"
      // sets listen to "-x".
      value = args[++i];
    }
    // Any valued option other than listen is export-workbooks, the table's only other valued row.
    if (name == "listen")
      out.options.listen = std::string(value);
    else
      out.options.exportWorkbooks = std::string(value);
  }
  return out;
}

bool isLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  // A dotted IPv4 address is loopback when its first octet is 127.
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // An IPv4-mapped loopback address (::ffff:127.x.y.z) is loopback too.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

Result<ListenAddress> parseListenAddress(const std::string& value) {
  auto bad = [&](const std::string& why) {
    return Error("listen tcp " + value + ": " + why);
  };
  std::string host, port;
  if (!value.empty() && value[0] == '[') {
    auto close = value.find(']');
    // The bracketed form needs "]:" right after the address: "[::1]:8080" gives host "::1" and
    // port "8080", while "[::1]" alone has no port.
    if (close == std::string::npos || close + 1 >= value.size() || value[close + 1] != ':')
      return bad("address " + value + ": missing port in address");
    host = value.substr(1, close - 1);
    port = value.substr(close + 2);
  } else {
    // Unbracketed values split at the last colon, so a bare IPv6 address such as "::1:80" leaves
    // colons in the host and is refused.
    auto colon = value.rfind(':');
    if (colon == std::string::npos) return bad("address " + value + ": missing port in address");
    host = value.substr(0, colon);
    port = value.substr(colon + 1);
    if (host.find(':') != std::string::npos)
      return bad("address " + value + ": too many colons in address");
  }
  int p = -1;
  // The whole port text must parse as an int from 0 to 65535: "80x", "" and "-1" fail, while 0
  // passes.
  auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
  if (port.empty() || ec != std::errc() || ptr != port.data() + port.size() || p < 0 || p > 65535)
    return bad("address " + value + ": invalid port");
  // An empty host, as in ":8080", is refused as non-loopback.
  if (host.empty() || !isLoopbackHost(host))
    return Error("refusing to listen on non-loopback address " + value +
                 "; use 127.0.0.1, [::1] or localhost");
  ListenAddress a;
  // Only localhost is rewritten; numeric hosts are bound exactly as given.
  a.bindHost = host == "localhost" ? "127.0.0.1" : host;
  a.port = p;
  return a;
}

}  // namespace lx
