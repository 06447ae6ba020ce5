/*
 * Tests writeFileAtomic, createTempFile, parentDir and commitTempFileWith, each inside a fresh
 * folder made by SetUp and removed by TearDown. Because the folder starts empty, names() can prove
 * that no temporary or backup file is left behind after a call. FakeOps supplies a rename that
 * fails on chosen calls, while remove and status use the real system calls. With it, the commit's
 * fallback paths can be driven case by case: moving the old file aside, restoring it, and joining
 * two errors. Error texts are matched by prefix, and errno is looked up through the cause chain.
 */
#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using lx::Error;
using lx::Status;

namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's own writable buffer,
    // and the folder exists only when the result is non-null.
    std::string tmpl = (fs::temp_directory_path() / "lx-atomic-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps TearDown from throwing when the folder is already gone or
    // cannot be removed.
    fs::remove_all(dir, ec);
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void write(const std::string& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
  }
  // Names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    // directory_iterator yields entries in no set order, so sorting makes whole-vector comparisons
    // stable.
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string dir;
};

mode_t permOf(const std::string& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  // Masking with 07777 drops the file-type bits and keeps permission, setuid, setgid and sticky
  // bits, so the result compares directly with values like 0644.
  return st.st_mode & 07777;
}

TEST_F(AtomicFileTest, MissingFolderFailsAndLeavesNothing) {
  // The folder "missing" does not exist, so the file cannot be created in it.
  Status err = lx::writeFileAtomic(path("missing/out.txt"), "x", 0644);
  ASSERT_TRUE(err);
  // hasErrno also finds an errno held by a wrapped cause, as error_test shows.
  EXPECT_TRUE(err->hasErrno(ENOENT)) << err->text();
  // Not even a temporary file may appear in the test folder.
  EXPECT_TRUE(names().empty());
}

TEST_F(AtomicFileTest, ExactPermissionsWhateverTheUmask) {
  struct Case {
    mode_t umask;
    mode_t perm;
  } cases[] = {{077, 0644}, {0, 0644}, {077, 0600}, {0, 0640}, {022, 0666}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << " perm " << c.perm);
    std::string p = path("out.txt");
    // Removing the previous case's file makes every case create the file rather than replace it.
    std::remove(p.c_str());
    // umask is process-wide state, so it is put back right after the call, before any assertion
    // can end the loop early.
    mode_t old = ::umask(c.umask);
    Status err = lx::writeFileAtomic(p, "new file", c.perm);
    ::umask(old);
    ASSERT_FALSE(err) << err->text();
    EXPECT_EQ(permOf(p), c.perm);
    EXPECT_EQ(read(p), "new file");
    // Only the target remains, so no temporary file is left behind.
    EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
  }
}

TEST_F(AtomicFileTest, ReplacesExistingFileWholeAndLeavesNoTemporary) {
  std::string p = path("settings.json");
  // The old content is longer than the new, so any leftover tail from an in-place overwrite would
  // show up in read().
  write(p, "an older and much longer content");
  ::chmod(p.c_str(), 0600);
  // The length constructor keeps the embedded NUL, which a C string literal alone would cut off,
  // and the CR LF checks that no newline translation happens.
  std::string bytes("a\0b\r\n", 5);
  ASSERT_FALSE(lx::writeFileAtomic(p, bytes, 0644));
  EXPECT_EQ(read(p), bytes);
  // The permission comes from the argument, not from the replaced file's 0600.
  EXPECT_EQ(permOf(p), 0644u);
  // Empty content must still produce an existing, empty file.
  ASSERT_FALSE(lx::writeFileAtomic(p, "", 0644));
  EXPECT_EQ(read(p), "");
  EXPECT_EQ(names(), std::vector<std::string>{"settings.json"});
}

TEST_F(AtomicFileTest, CreateTempFileIsExclusiveOwnerOnlyAndKeepsSuffix) {
  // The '*' in the pattern marks where the unique part goes, and the prefix and suffix around it
  // must stay.
  auto a = lx::createTempFile(dir, ".lunavex-bundle-*.zip");
  auto b = lx::createTempFile(dir, ".lunavex-bundle-*.zip");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->path, b->path);
  for (const auto* t : {&*a, &*b}) {
    std::string name = fs::path(t->path).filename();
    ASSERT_TRUE(name.starts_with(".lunavex-bundle-") && name.ends_with(".zip")) << name;
    // ".lunavex-bundle-" is 16 characters and 20 is 16 plus the 4 of ".zip", so the substring is
    // exactly what replaced '*'.
    std::string digits = name.substr(16, name.size() - 20);
    EXPECT_FALSE(digits.empty());
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << name;
    // 0600 means the created file is readable and writable by its owner only.
    EXPECT_EQ(permOf(t->path), 0600u);
    ::close(t->fd);
  }
  // The folder "nope" does not exist, so creation fails with ENOENT carried in error().
  auto missing = lx::createTempFile(path("nope"), ".lunavex-save-*");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().hasErrno(ENOENT));
}

TEST(ParentDir, Cases) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {{"a/b/c.txt", "a/b"}, {"/x.txt", "/"},   {"x.txt", "."},
               {"/a//b", "/a"},      {"a/b/", "a"},      {"", "."}};
  for (const auto& c : cases) EXPECT_EQ(lx::parentDir(c.in), c.want) << c.in;
}

// Substitute file operations: a rename that fails for chosen calls, the real
// remove and status.
struct FakeOps {
  // fails receives the rename's source path and the 1-based number of the call, and decides
  // whether that call is refused.
  explicit FakeOps(std::function<bool(const std::string& from, int call)> f) : fails(std::move(f)) {}
  std::function<bool(const std::string& from, int call)> fails;
  int calls = 0;
  std::vector<std::string> log;
  lx::RenameFn rename() {
    return [this](const std::string& from, const std::string& to) -> Status {
      // The pre-increment makes the first rename call number 1.
      int call = ++calls;
      // The log keeps only file names, as "from>to", so checks do not depend on the temporary
      // folder's path.
      log.push_back(fs::path(from).filename().string() + ">" + fs::path(to).filename().string());
      // An injected failure returns EACCES without touching the disk, so the files stay as they
      // were before that rename.
      if (fails(from, call)) return Error::fromErrno("rename", from + " " + to, EACCES);
      if (::rename(from.c_str(), to.c_str()) != 0)
        return Error::fromErrno("rename", from + " " + to, errno);
      // An empty Status means success, and a present Error means failure.
      return std::nullopt;
    };
  }
  static Status remove(const std::string& p) {
    if (::remove(p.c_str()) != 0) return Error::fromErrno("remove", p, errno);
    return std::nullopt;
  }
  static Status status(const std::string& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return Error::fromErrno("stat", p, errno);
    return std::nullopt;
  }
};

TEST_F(AtomicFileTest, CommitFallbackPaths) {
  // This is the text Error::fromErrno gives for a refused tmp to dest rename, "rename <from> <to>:
  // " followed by strerror, the same form error_test checks.
  const std::string renameErr = "rename " + path("tmp") + " " + path("dest") + ": " +
                                std::strerror(EACCES);
  struct Case {
    const char* name;
    bool destExists;
    std::function<bool(const std::string&, int)> fails;
    std::string wantError;  // empty: success
    std::string wantDest;   // content of dest afterwards
    bool backupLeft;        // the old file remains under a backup name
  };
  // isTmp refuses only renames out of the temporary, so moving dest to a backup and back both
  // succeed.
  auto isTmp = [this](const std::string& from, int) { return from == path("tmp"); };
  // In the "restore fails too" case only renames whose source is dest succeed, so dest reaches the
  // backup, but neither tmp to dest nor backup to dest works, leaving dest absent and the backup
  // holding "old".
  Case cases[] = {
      {"fails once, then lands", true, [](const std::string&, int call) { return call == 1; },
       "", "new", false},
      {"always fails", true, [](const std::string&, int) { return true; },
       "既存ファイルを安全に退避できません: rename " + path("dest") + " ", "old", false},
      {"fails for the temporary only", true, isTmp,
       "新しいファイルを保存できなかったため既存ファイルを復元しました: " + renameErr, "old",
       false},
      {"no destination", false, [](const std::string&, int) { return true; },
       "保存先へ置換できません: " + renameErr, "", false},
      {"restore fails too", true,
       [this](const std::string& from, int) { return from != path("dest"); },
       "新しいファイルを保存できません: " + renameErr + "\n既存ファイルの復元にも失敗しました: rename ",
       "", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One folder serves every case, so it is emptied before each one.
    for (const auto& n : names()) fs::remove(path(n));
    write(path("tmp"), "new");
    if (c.destExists) write(path("dest"), "old");
    // A fresh FakeOps per case restarts the call count at 1.
    FakeOps ops{c.fails};
    Status err = lx::commitTempFileWith(path("tmp"), path("dest"), ops.rename(), FakeOps::remove,
                                        FakeOps::status);
    if (c.wantError.empty()) {
      EXPECT_FALSE(err) << err->text();
    } else {
      ASSERT_TRUE(err);
      EXPECT_TRUE(err->text().starts_with(c.wantError)) << err->text();
      // Every failing case comes from the injected EACCES, which must be reachable somewhere in
      // the cause chain.
      EXPECT_TRUE(err->hasErrno(EACCES));
    }
    // An empty wantDest means dest must not exist at all, not that it is empty.
    if (c.wantDest.empty())
      EXPECT_FALSE(fs::exists(path("dest")));
    else
      EXPECT_EQ(read(path("dest")), c.wantDest);

    std::vector<std::string> backups;
    // Backups are recognised only by the ".lunavex-backup-" prefix, because the rest of the name
    // is not fixed.
    for (const auto& n : names())
      if (n.starts_with(".lunavex-backup-")) backups.push_back(n);
    if (c.backupLeft) {
      ASSERT_EQ(backups.size(), 1u);
      EXPECT_EQ(read(path(backups[0])), "old");
    } else {
      EXPECT_TRUE(backups.empty());
    }
  }
}

TEST_F(AtomicFileTest, JoinedErrorKeepsBothCausesInOrder) {
  write(path("tmp"), "new");
  write(path("dest"), "old");
  // This is the same predicate as the "restore fails too" case: only renames out of dest succeed.
  FakeOps ops{[this](const std::string& from, int) { return from != path("dest"); }};
  Status err = lx::commitTempFileWith(path("tmp"), path("dest"), ops.rename(), FakeOps::remove,
                                      FakeOps::status);
  ASSERT_TRUE(err);
  // The joined error keeps the save failure first and the restore failure second.
  ASSERT_EQ(err->causes().size(), 2u);
  EXPECT_TRUE(err->causes()[0]->text().starts_with("新しいファイルを保存できません: "));
  EXPECT_TRUE(err->causes()[1]->text().starts_with("既存ファイルの復元にも失敗しました: "));
  // The joined text is the two cause texts separated by a single newline.
  EXPECT_EQ(err->text(), err->causes()[0]->text() + "\n" + err->causes()[1]->text());
  // tmp > dest, dest > backup, tmp > dest, backup > dest
  ASSERT_EQ(ops.log.size(), 4u);
  EXPECT_EQ(ops.log[0], "tmp>dest");
  EXPECT_TRUE(ops.log[1].starts_with("dest>.lunavex-backup-"));
  EXPECT_EQ(ops.log[2], "tmp>dest");
  // The backup's full name is not known, so only its target is checked.
  EXPECT_TRUE(ops.log[3].ends_with(">dest"));
}

TEST_F(AtomicFileTest, RealCommitRefusesToMoveAFolderAside) {
  // The destination is a folder with content, which the commit must not move aside.
  fs::create_directory(path("dest"));
  write(path("dest/inner"), "keep");
  Status err = lx::writeFileAtomic(path("dest"), "new", 0644);
  ASSERT_TRUE(err);
  // With the real operations the commit fails with this prefix, the folder's content survives, and
  // no temporary or backup file is left.
  EXPECT_TRUE(err->text().starts_with("保存先へ置換できません: ")) << err->text();
  EXPECT_EQ(read(path("dest/inner")), "keep");
  EXPECT_EQ(names(), std::vector<std::string>{"dest"});
}

}  // namespace
