/*
 * Builds zip archives in memory with libzip and rewrites their timestamps in place. buildZip adds
 * each entry to an archive backed by a growable memory source, lets zip_close write the bytes,
 * copies them into a string and passes that string to zeroZipTimes. zeroZipTimes walks from the
 * end record to each central header and its local header and zeroes their date and time fields.
 * writeAllBuffered is a separate write loop for a descriptor.
 */
#include "common/zip_util.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace lx {

namespace {

// The end-of-central-directory record of an archive without entries.
std::string emptyArchive() {
  // The end-record signature, matching kEndSig, followed by zeros for every other field, so the
  // record lists no entries and has no comment.
  std::string eocd(22, '\0');
  eocd[0] = 'P';
  eocd[1] = 'K';
  eocd[2] = 5;
  eocd[3] = 6;
  return eocd;
}

Error zipError(const char* what, zip_error_t* err) {
  std::string text = std::string(what) + ": " + zip_error_strerror(err);
  return Error(std::move(text));
}

Error archiveError(const char* what, zip_t* za) { return zipError(what, zip_get_error(za)); }

Error sourceError(const char* what, zip_source_t* src) {
  return zipError(what, zip_source_error(src));
}

// Drops one source reference; it balances the extra reference that zip_source_keep takes below.
struct SourceUnref {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceUnref>;

// Little-endian field access on the raw archive bytes.
uint16_t get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               (static_cast<unsigned char>(b[at + 1]) << 8));
}
uint32_t get32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(get16(b, at)) | (static_cast<uint32_t>(get16(b, at + 2)) << 16);
}
uint64_t get64(const std::string& b, size_t at) {
  return static_cast<uint64_t>(get32(b, at)) | (static_cast<uint64_t>(get32(b, at + 4)) << 32);
}
void zero4(std::string& b, size_t at) { std::memset(b.data() + at, 0, 4); }

constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kEnd64Sig = 0x06064b50;
constexpr uint32_t kEnd64LocatorSig = 0x07064b50;

Error malformed(const std::string& why) { return Error("zip archive cannot be parsed: " + why); }

}  // namespace

Result<std::string> buildZip(const std::vector<ZipEntry>& entries, int level) {
  // An empty list returns the fixed empty record without calling libzip.
  if (entries.empty()) return emptyArchive();

  zip_error_t err;
  zip_error_init(&err);
  SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &err));
  if (!buffer) {
    Error e = zipError("zip buffer", &err);
    zip_error_fini(&err);
    return e;
  }
  zip_t* za = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &err);
  if (!za) {
    Error e = zipError("zip open", &err);
    zip_error_fini(&err);
    return e;
  }
  zip_error_fini(&err);
  // From here the archive holds a reference to the buffer; keep our own so the
  // written bytes survive zip_close.
  zip_source_keep(buffer.get());

  for (const ZipEntry& entry : entries) {
    // With freep 0, libzip does not copy the entry bytes and reads them during zip_close, so
    // entries must stay unchanged until then.
    zip_source_t* data = zip_source_buffer(za, entry.data.data(), entry.data.size(), 0);
    if (!data) {
      Error e = archiveError("zip entry", za);
      zip_discard(za);
      return e;
    }
    zip_int64_t idx = zip_file_add(za, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
      Error e = archiveError(("zip add " + entry.name).c_str(), za);
      // A failed zip_file_add leaves the source with the caller to free.
      zip_source_free(data);
      zip_discard(za);
      return e;
    }
    const auto at = static_cast<zip_uint64_t>(idx);
    if (zip_set_file_compression(za, at, entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 entry.stored ? 0 : static_cast<zip_uint32_t>(level)) < 0) {
      Error e = archiveError("zip compression", za);
      zip_discard(za);
      return e;
    }
    if (!entry.comment.empty() &&
        zip_file_set_comment(za, at, entry.comment.data(),
                             static_cast<zip_uint16_t>(entry.comment.size()), 0) < 0) {
      Error e = archiveError("zip comment", za);
      zip_discard(za);
      return e;
    }
  }
  // zip_close does the compression and writes into buffer; after a failure the archive stays open
  // and is discarded.
  if (zip_close(za) < 0) {
    Error e = archiveError("zip close", za);
    zip_discard(za);
    return e;
  }

  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(buffer.get(), &st) < 0) return sourceError("zip stat", buffer.get());
  if (zip_source_open(buffer.get()) < 0) return sourceError("zip read", buffer.get());
  std::string out;
  if (st.valid & ZIP_STAT_SIZE) out.reserve(st.size);
  // Copies the finished bytes out in 64 KiB reads until a read returns 0.
  char chunk[65536];
  for (;;) {
    zip_int64_t n = zip_source_read(buffer.get(), chunk, sizeof chunk);
    if (n < 0) {
      Error e = sourceError("zip read", buffer.get());
      zip_source_close(buffer.get());
      return e;
    }
    if (n == 0) break;
    out.append(chunk, static_cast<size_t>(n));
  }
  zip_source_close(buffer.get());
  if (out.empty()) return emptyArchive();

  if (Status s = zeroZipTimes(out)) return *s;
  return out;
}

Status zeroZipTimes(std::string& archive) {
  const size_t size = archive.size();
  if (size < 22) return malformed("too short");

  // The end record sits at the end, followed only by its comment (at most 64 KiB).
  size_t eocd = std::string::npos;
  // The comment length is 16 bits, so the record starts at most 22 + 65535 bytes before the end.
  const size_t lowest = size >= 22 + 0xFFFF ? size - 22 - 0xFFFF : 0;
  // Scans backward from the last place a 22-byte record fits. A candidate must also have a comment
  // length that ends exactly at the archive's end, which rejects stray signature bytes. Example: a
  // 100-byte archive without a comment matches at 78, as 78 + 22 + 0 = 100.
  for (size_t at = size - 22 + 1; at-- > lowest;) {
    if (get32(archive, at) == kEndSig && at + 22 + get16(archive, at + 20) == size) {
      eocd = at;
      break;
    }
  }
  if (eocd == std::string::npos) return malformed("no end of central directory");

  uint64_t count = get16(archive, eocd + 10);
  uint64_t cdSize = get32(archive, eocd + 12);
  uint64_t cdOffset = get32(archive, eocd + 16);
  // An all-ones field means the real value is kept in the zip64 end record.
  if (count == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu) {
    // Zip64: the locator right before the end record points at the zip64 end record.
    if (eocd < 20 || get32(archive, eocd - 20) != kEnd64LocatorSig)
      return malformed("zip64 locator missing");
    // The locator holds the zip64 record's offset at its byte 8; the record needs 56 bytes to
    // reach the directory offset field at 48.
    uint64_t rec = get64(archive, eocd - 20 + 8);
    if (rec > size || size - rec < 56 || get32(archive, rec) != kEnd64Sig)
      return malformed("zip64 end record missing");
    count = get64(archive, rec + 32);
    cdSize = get64(archive, rec + 40);
    cdOffset = get64(archive, rec + 48);
  }
  // Compared by subtraction so a huge cdSize cannot overflow a sum.
  if (cdOffset > size || cdSize > size - cdOffset) return malformed("central directory out of range");

  size_t at = static_cast<size_t>(cdOffset);
  const size_t cdEnd = static_cast<size_t>(cdOffset + cdSize);
  for (uint64_t i = 0; i < count; ++i) {
    // Every central header is at least 46 bytes; at never passes cdEnd because each full header
    // length is checked before advancing.
    if (cdEnd - at < 46 || get32(archive, at) != kCentralSig)
      return malformed("bad central directory header");
    const size_t nameLen = get16(archive, at + 28);
    const size_t extraLen = get16(archive, at + 30);
    const size_t commentLen = get16(archive, at + 32);
    const size_t headerLen = 46 + nameLen + extraLen + commentLen;
    if (cdEnd - at < headerLen) return malformed("central directory header out of range");
    uint64_t local = get32(archive, at + 42);
    if (local == 0xFFFFFFFFu) {
      // The real offset is in the zip64 extra field, after whichever of the
      // uncompressed and compressed sizes are also escaped.
      size_t skip = 0;
      // The zip64 field lists the uncompressed size, the compressed size, then the local offset,
      // each only when escaped. Example: both sizes escaped gives skip 16, so the offset is read
      // 16 bytes into the field's data.
      if (get32(archive, at + 24) == 0xFFFFFFFFu) skip += 8;
      if (get32(archive, at + 20) == 0xFFFFFFFFu) skip += 8;
      bool found = false;
      size_t e = at + 46 + nameLen;
      const size_t eEnd = e + extraLen;
      while (eEnd - e >= 4) {
        const uint16_t id = get16(archive, e);
        const size_t len = get16(archive, e + 2);
        // A field running past the extra area ends the search.
        if (eEnd - e - 4 < len) break;
        if (id == 0x0001 && len >= skip + 8) {
          local = get64(archive, e + 4 + skip);
          found = true;
          break;
        }
        e += 4 + len;
      }
      if (!found) return malformed("zip64 local header offset missing");
    }
    // A local header needs 30 bytes and its own signature.
    if (local > size || size - local < 30 || get32(archive, static_cast<size_t>(local)) != kLocalSig)
      return malformed("bad local header");
    // Central bytes 12-15 and local bytes 10-13 hold the modification time followed by the date.
    zero4(archive, at + 12);
    zero4(archive, static_cast<size_t>(local) + 10);
    at += headerLen;
  }
  return std::nullopt;
}

Status writeAllBuffered(int fd, std::string_view bytes, const std::string& pathForErrors) {
  constexpr size_t kChunk = 4096;
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t want = std::min(kChunk, bytes.size() - done);
    const ssize_t n = ::write(fd, bytes.data() + done, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::fromErrno("write", pathForErrors, errno);
    }
    // A zero-byte write would repeat forever, so it is reported as EIO.
    if (n == 0) return Error::fromErrno("write", pathForErrors, EIO);
    done += static_cast<size_t>(n);
  }
  return std::nullopt;
}

}  // namespace lx
