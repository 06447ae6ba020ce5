/*
 * Writes every localized input workbook into one folder for the command-line export, creating the
 * folder first. Each locale in the locale table gets its three mode workbooks, each written
 * atomically, and the first failure stops the loop.
 */
#include "app/export.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/atomic_file.h"
#include "localization/locale.h"
#include "localization/localized_workbook.h"

namespace lx {

namespace {

// mkdir -p with mode 0755 (before the umask), failing when a component exists
// but is not a folder.
Status makeFolders(const std::string& folder) {
  if (folder.empty()) return Error::fromErrno("mkdir", folder, ENOENT);
  // Creates each slash-separated prefix in turn and skips empty or slash-ended ones: "a//b" tries
  // "a" and then "a//b". An existing folder is accepted, while anything else that already exists
  // gives ENOTDIR.
  for (size_t at = 1;; ++at) {
    at = folder.find('/', at);
    const std::string prefix = folder.substr(0, at);
    if (!prefix.empty() && prefix.back() != '/') {
      if (::mkdir(prefix.c_str(), 0755) != 0) {
        const int err = errno;
        struct stat st;
        if (err != EEXIST || ::stat(prefix.c_str(), &st) != 0)
          return Error::fromErrno("mkdir", prefix, err);
        if (!S_ISDIR(st.st_mode)) return Error::fromErrno("mkdir", prefix, ENOTDIR);
      }
    }
    if (at == std::string::npos) break;
  }
  return std::nullopt;
}

}  // namespace

Status exportAllLocalizedWorkbooks(const std::string& folder) {
  if (Status s = makeFolders(folder)) return s;
  for (const LocaleInfo& loc : localeTable()) {
    for (Mode mode : {Mode::Classic, Mode::RoundRobin, Mode::OneWithMany}) {
      // The localized workbook bytes are built fully in memory before writing, one per locale and
      // mode.
      Result<std::string> bytes = localizedTemplateBytes(mode, loc.ID);
      if (!bytes) return Error::wrap(loc.ID + " " + modeShort(mode) + ": ", bytes.error());
      const std::string path = folder + "/" + localizedTemplateName(loc.ID, mode);
      if (Status s = writeFileAtomic(path, *bytes, 0644)) return s;
    }
  }
  return std::nullopt;
}

}  // namespace lx
