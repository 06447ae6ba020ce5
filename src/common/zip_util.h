// Zip archives written by this system: deflated entries whose DOS date and time
// fields are zero, built in memory or streamed into an open file.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.h"

namespace lx {

// One entry to write.
struct ZipEntry {
  std::string name;
  std::string data;
  bool stored = false;  // kept uncompressed instead of deflated
  std::string comment;  // the entry's comment, if any
};

// Builds a complete zip archive in memory: entries in the given order, each
// deflated (unless marked stored), with zero DOS date and time. No entries gives a valid empty archive
// (the 22-byte end-of-central-directory record). `level` is the deflate level:
// 0 is zlib's default, 1 the fastest (large repetitive files compress several
// times faster at a modestly larger size), 9 the smallest.
Result<std::string> buildZip(const std::vector<ZipEntry>& entries, int level = 0);

// Sets the DOS date and time of every local header (bytes 10-13) and every
// central-directory header (bytes 12-15) of a finished archive to zero. libzip
// cannot write a true zero itself, so every archive the system writes passes here.
Status zeroZipTimes(std::string& archive);

// Writes all of `bytes` to the open descriptor, through writes of at most 4096 bytes.
Status writeAllBuffered(int fd, std::string_view bytes, const std::string& pathForErrors);

}  // namespace lx
