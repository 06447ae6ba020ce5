/*
 * Tests buildZip, zeroZipTimes and writeAllBuffered. Archives are read back two ways: through
 * libzip from memory, and by walking the ZIP format's little-endian header fields at fixed
 * offsets, from the end record through the central directory to each local header.
 * writeAllBuffered is run against a real file in a per-process temporary folder, once writable and
 * once read-only.
 */
#include "common/zip_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lx {
namespace {

uint32_t le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  // Looping from the highest byte down leaves b[at] as the lowest byte of the value.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
uint16_t le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               (static_cast<unsigned char>(b[at + 1]) << 8));
}

// Opens an in-memory archive with libzip; the caller closes it with zip_discard.
zip_t* openArchive(const std::string& bytes) {
  zip_error_t err;
  zip_error_init(&err);
  // A free flag of 0 means libzip never frees the buffer, so bytes must outlive the archive.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  // ZIP_CHECKCONS makes libzip check the archive's consistency, so a malformed one fails to open
  // instead of being read loosely.
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err) : nullptr;
  // Once opened, the archive owns the source, so the source is freed here only when opening
  // failed.
  if (!za && src) zip_source_free(src);
  zip_error_fini(&err);
  return za;
}

TEST(BuildZip, EntriesKeepOrderContentAndDeflate) {
  std::string big(100000, 'x');
  std::vector<ZipEntry> entries = {
      {"[Content_Types].xml", "<Types/>"},
      {"b/second.txt", big},
      {"a/third.txt", ""},
      {"日本語.txt", "テキスト"},
  };
  auto zip = buildZip(entries);
  ASSERT_TRUE(zip.ok()) << zip.error().text();
  // 100000 repeated bytes deflate to far less than 10000 bytes, while storing them would not.
  EXPECT_LT(zip->size(), big.size() / 10);  // deflated, not stored

  zip_t* za = openArchive(*zip);
  ASSERT_NE(za, nullptr);
  ASSERT_EQ(zip_get_num_entries(za, 0), static_cast<zip_int64_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(za, i, 0, &st), 0);
    EXPECT_EQ(std::string(st.name), entries[i].name);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    // st.size is the uncompressed size, so a full read must return exactly that many bytes.
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(za, i, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zip_fread(f, data.data(), data.size()), static_cast<zip_int64_t>(data.size()));
    zip_fclose(f);
    EXPECT_EQ(data, entries[i].data) << entries[i].name;
  }
  zip_discard(za);
}

TEST(BuildZip, DosTimesAreZeroInLocalAndCentralHeaders) {
  auto zip = buildZip({{"one.xml", "<a/>"}, {"two.xml", "<b/>"}});
  ASSERT_TRUE(zip.ok()) << zip.error().text();
  const std::string& b = *zip;
  // With no archive comment, the end-of-central-directory record is the last 22 bytes.
  const size_t eocd = b.size() - 22;
  ASSERT_EQ(le32(b, eocd), 0x06054b50u);
  // Offset 10 of the end record holds the total number of entries.
  ASSERT_EQ(le16(b, eocd + 10), 2);
  // Offset 16 holds where the central directory starts.
  size_t at = le32(b, eocd + 16);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(le32(b, at), 0x02014b50u);
    // Offset 12 of a central header holds the 16-bit modification time followed by the 16-bit
    // date, read here as one 32-bit value that must be zero.
    EXPECT_EQ(le32(b, at + 12), 0u) << "central header " << i;
    // Offset 42 of a central header holds the offset of its local header.
    const size_t local = le32(b, at + 42);
    ASSERT_EQ(le32(b, local), 0x04034b50u);
    EXPECT_EQ(le32(b, local + 10), 0u) << "local header " << i;
    // A central header is 46 fixed bytes plus the name, extra and comment lengths stored at
    // offsets 28, 30 and 32.
    at += 46 + le16(b, at + 28) + le16(b, at + 30) + le16(b, at + 32);
  }
}

TEST(BuildZip, EmptyArchiveIsTheEndRecordAndOpens) {
  auto zip = buildZip({});
  ASSERT_TRUE(zip.ok());
  // An archive with no entries consists only of the 22-byte end record.
  ASSERT_EQ(zip->size(), 22u);
  EXPECT_EQ(le32(*zip, 0), 0x06054b50u);
  zip_t* za = openArchive(*zip);
  ASSERT_NE(za, nullptr);
  EXPECT_EQ(zip_get_num_entries(za, 0), 0);
  zip_discard(za);
}

TEST(BuildZip, DuplicateNameIsAnError) {
  EXPECT_FALSE(buildZip({{"a.txt", "1"}, {"a.txt", "2"}}).ok());
}

TEST(ZeroZipTimes, RefusesWhatItCannotParse) {
  auto good = buildZip({{"a.txt", "hello"}});
  ASSERT_TRUE(good.ok());
  std::string badOffset = *good;
  // Byte 16 of the end record is the lowest byte of the directory offset.
  badOffset[badOffset.size() - 22 + 16] = 0x7f;  // central directory offset past the end
  std::string badLocal = *good;
  badLocal[0] = 'X';  // local header signature broken
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"not a zip", std::string(100, 'a')},
      {"truncated", good->substr(0, good->size() - 5)},
      {"directory offset", badOffset},
      {"local header", badLocal},
  };
  for (auto& [name, bytes] : cases) {
    std::string copy = bytes;
    // has_value means zeroZipTimes returned an error. Each case works on its own copy because the
    // function takes a mutable string.
    EXPECT_TRUE(zeroZipTimes(copy).has_value()) << name;
  }
}

TEST(WriteAllBuffered, WritesEverythingAndReportsErrors) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lx-zip-util-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "out.bin").string();
  std::string bytes(10000 + 123, '\0');
  // The i * 7 pattern makes any misplaced or repeated chunk visible in the comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(writeAllBuffered(fd, bytes, path).has_value());
  ::close(fd);
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), bytes);

  // Writing to a descriptor opened read-only fails with EBADF, and the error text must name the
  // path.
  fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  Status s = writeAllBuffered(fd, "x", path);
  ::close(fd);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->sysErrno(), EBADF);
  EXPECT_NE(s->text().find(path), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lx
