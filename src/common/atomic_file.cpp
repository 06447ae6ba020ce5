#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace lx {
namespace {

// A per-thread generator for the random part of temporary names. Seeded from the
// system's entropy source mixed with the clock and the thread, so two processes or
// threads rarely race for the same name (and EEXIST makes them retry when they do).
std::mt19937_64& nameRng() {
  thread_local std::mt19937_64 rng([] {
    std::random_device rd;
    std::uint64_t seed = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    seed ^= static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= std::hash<std::thread::id>{}(std::this_thread::get_id());
    return seed;
  }());
  return rng;
}

std::string randomDigits() {
  // Up to 19 decimal digits, without leading zeros, like any non-negative integer.
  return std::to_string(nameRng()() % 10000000000000000000ULL);
}

Status osRename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    return Error::fromErrno("rename", from + " " + to, errno);
  return std::nullopt;
}

Status osRemove(const std::string& path) {
  if (::remove(path.c_str()) != 0) return Error::fromErrno("remove", path, errno);
  return std::nullopt;
}

// Only a regular file (or anything else that is not a folder) may be moved aside
// to make room: a folder in the destination's place is reported as not replaceable
// instead of being renamed away.
Status osStatus(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Error::fromErrno("stat", path, errno);
  if (S_ISDIR(st.st_mode)) return Error::fromErrno("stat", path, EISDIR);
  return std::nullopt;
}

Status writeAll(int fd, const std::string& path, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::fromErrno("write", path, errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

}  // namespace

std::string parentDir(const std::string& path) {
  std::string p = path;
  // Trailing separators do not start a new path element ("a/b/" is in "a").
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto pos = p.rfind('/');
  if (pos == std::string::npos) return ".";
  if (pos == 0) return "/";
  std::string dir = p.substr(0, pos);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

Result<TempFile> createTempFile(const std::string& dir, std::string_view pattern) {
  std::string prefix(pattern), suffix;
  if (auto star = pattern.rfind('*'); star != std::string_view::npos) {
    prefix = std::string(pattern.substr(0, star));
    suffix = std::string(pattern.substr(star + 1));
  }
  std::string base = dir.empty() ? "." : dir;
  if (base.back() != '/') base += '/';
  for (int attempt = 0;; ++attempt) {
    std::string name = base + prefix + randomDigits() + suffix;
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return TempFile{fd, name};
    int err = errno;
    if (err == EINTR) continue;
    if (err != EEXIST || attempt >= 10000) return Error::fromErrno("open", name, err);
  }
}

Status writeFileAtomic(const std::string& path, std::string_view bytes, mode_t perm) {
  auto created = createTempFile(parentDir(path), ".lunavex-save-*");
  if (!created) return created.error();
  TempFile tmp = *created;

  auto run = [&]() -> Status {
    // The exact bits, whatever the umask took away at creation.
    if (::fchmod(tmp.fd, perm) != 0) return Error::fromErrno("chmod", tmp.path, errno);
    if (auto err = writeAll(tmp.fd, tmp.path, bytes)) return err;
    if (::fsync(tmp.fd) != 0) return Error::fromErrno("sync", tmp.path, errno);
    int fd = tmp.fd;
    tmp.fd = -1;  // the descriptor is released even when close reports an error
    if (::close(fd) != 0) return Error::fromErrno("close", tmp.path, errno);
    return commitTempFile(tmp.path, path);
  };
  Status result = run();

  // Clean-up on every path; after a successful commit the name no longer exists.
  if (tmp.fd >= 0) ::close(tmp.fd);
  ::unlink(tmp.path.c_str());
  return result;
}

Status commitTempFile(const std::string& temporary, const std::string& destination) {
  return commitTempFileWith(temporary, destination, osRename, osRemove, osStatus);
}

Status commitTempFileWith(const std::string& temporary, const std::string& destination,
                          const RenameFn& rename, const RemoveFn& remove,
                          const StatFn& status) {
  Status first = rename(temporary, destination);
  if (!first) return std::nullopt;

  // The plain rename failed. Only an existing destination is worth moving aside.
  if (status(destination)) return Error::wrap("保存先へ置換できません: ", *first);

  // Reserve a backup name that is known not to collide, then free it again.
  auto reserved = createTempFile(parentDir(destination), ".lunavex-backup-*");
  if (!reserved) return reserved.error();
  const std::string backup = reserved->path;
  if (::close(reserved->fd) != 0) {
    Error closeErr = Error::fromErrno("close", backup, errno);
    remove(backup);
    return closeErr;
  }
  if (Status err = remove(backup); err && !err->hasErrno(ENOENT)) return err;

  if (Status err = rename(destination, backup))
    return Error::wrap("既存ファイルを安全に退避できません: ", *err);

  Status second = rename(temporary, destination);
  if (!second) {
    remove(backup);
    return std::nullopt;
  }

  Status restore = rename(backup, destination);
  if (!restore)
    return Error::wrap("新しいファイルを保存できなかったため既存ファイルを復元しました: ", *second);
  return Error::join(Error::wrap("新しいファイルを保存できません: ", *second),
                     Error::wrap("既存ファイルの復元にも失敗しました: ", *restore));
}

}  // namespace lx
