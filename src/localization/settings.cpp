// The remembered interface language: "<config dir>/Lunavex Analyzer/settings.json".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "common/atomic_file.h"
#include "localization/locale.h"

namespace lx {
namespace {

std::string envOr(const char* name) {
  // An unset variable and one set to an empty value both give an empty string.
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The per-user configuration folder, or empty when it cannot be determined.
std::string userConfigDir() {
#ifdef __APPLE__
  std::string home = envOr("HOME");
  if (home.empty()) return "";
  return home + "/Library/Application Support";
#else
  std::string xdg = envOr("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME is used only when it is an absolute path; otherwise the folder falls back to
  // HOME plus "/.config".
  if (!xdg.empty() && xdg.front() == '/') return xdg;
  std::string home = envOr("HOME");
  if (home.empty()) return "";
  return home + "/.config";
#endif
}

// Creates `dir` and any missing parents with rwxr-xr-x (before the umask).
Status makeDirs(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    // An existing folder is success; an existing non-folder fails with ENOTDIR.
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    return Error::fromErrno("mkdir", dir, ENOTDIR);
  }
  std::string parent = parentDir(dir);
  // Recursion stops where parentDir returns the path itself, as at the root.
  if (parent != dir)
    if (Status err = makeDirs(parent)) return err;
  if (::mkdir(dir.c_str(), 0755) != 0) {
    int err = errno;
    // Another process may have created it in the meantime.
    if (err == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::nullopt;
    return Error::fromErrno("mkdir", dir, err);
  }
  return std::nullopt;
}

// The file's bytes, or nothing when it cannot be opened or read (a folder, say).
std::optional<std::string> readWholeFile(const std::string& path) {
  // A missing or unreadable file gives nullopt, which the callers treat as no saved preference.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is retried instead of being treated as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace

std::string settingsPath() {
  std::string base = userConfigDir();
  if (base.empty()) return "";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/Lunavex Analyzer/settings.json";
}

std::string loadLocalePreference() {
  std::string path = settingsPath();
  // Without a config folder or a readable file the result is "en" and the current locale is left
  // as it is.
  if (path.empty()) return "en";
  auto content = readWholeFile(path);
  if (!content) return "en";

  // Parsing without exceptions: malformed JSON gives a discarded value instead of throwing.
  nlohmann::json doc = nlohmann::json::parse(*content, nullptr, false);
  if (!doc.is_discarded() && doc.is_object()) {
    auto it = doc.find("locale");
    if (it != doc.end() && it->is_string()) {
      std::string id = it->get<std::string>();
      // Only an identifier that setLocaleID accepts is returned; a wrong type, missing key or
      // refused identifier sets and returns "en".
      if (setLocaleID(id)) return id;
    }
  }
  setLocaleID("en");
  return "en";
}

Status saveLocalePreference(std::string_view id) {
  std::string value(id);
  // A refused identifier is stored as "en", so the saved file and the current locale agree.
  if (!setLocaleID(value)) {
    setLocaleID("en");
    value = "en";
  }
  std::string path = settingsPath();
  // Without a config folder nothing is written and the call still reports success.
  if (path.empty()) return std::nullopt;
  if (Status err = makeDirs(parentDir(path))) return err;
  nlohmann::json doc = {{"locale", value}};
  // Writes {"locale": ...} indented by two spaces, atomically, with mode 0644.
  return writeFileAtomic(path, doc.dump(2), 0644);
}

}  // namespace lx
