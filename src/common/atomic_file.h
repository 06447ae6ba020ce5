// Whole-file writes that never leave a destination half-written: write a hidden
// temporary file in the destination's folder, flush it, and rename it into place.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

#include "common/error.h"

namespace lx {

// An exclusively created temporary file (owner read/write only), still open.
struct TempFile {
  int fd = -1;
  std::string path;
};

// Creates "<dir>/<pattern>" with the "*" replaced by random decimal digits, never
// reusing an existing name. Example pattern: ".lunavex-save-*".
Result<TempFile> createTempFile(const std::string& dir, std::string_view pattern);

// Replace or create `path` with exactly `bytes`; the file ends with exactly `perm`
// (for example 0644) whatever the process's umask.
Status writeFileAtomic(const std::string& path, std::string_view bytes, mode_t perm);

using RenameFn = std::function<Status(const std::string& from, const std::string& to)>;
using RemoveFn = std::function<Status(const std::string& path)>;
using StatFn = std::function<Status(const std::string& path)>;

// Moves a finished, closed temporary file onto `destination`, moving an existing
// destination aside under ".lunavex-backup-*" when the plain rename fails.
Status commitTempFile(const std::string& temporary, const std::string& destination);
Status commitTempFileWith(const std::string& temporary, const std::string& destination,
                          const RenameFn& rename, const RemoveFn& remove, const StatFn& status);

// The folder part of a path ("." when it has none).
std::string parentDir(const std::string& path);

}  // namespace lx
