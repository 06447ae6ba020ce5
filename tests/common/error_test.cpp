/*
 * Checks lx::Error: fromErrno formats "op path: strerror" and stores the errno; wrap prefixes the
 * text and keeps the inner error as its cause; join puts two texts on separate lines; and hasErrno
 * searches the whole cause chain.
 */
#include "common/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using lx::Error;

TEST(Error, WrapKeepsCauseAndPrefixesText) {
  Error os = Error::fromErrno("open", "/x/y", ENOENT);
  EXPECT_EQ(os.text(), std::string("open /x/y: ") + std::strerror(ENOENT));
  EXPECT_EQ(os.sysErrno(), ENOENT);

  Error outer = Error::wrap("保存先へ置換できません: ", os);
  EXPECT_EQ(outer.text(), "保存先へ置換できません: " + os.text());
  ASSERT_NE(outer.cause(), nullptr);
  EXPECT_EQ(outer.cause()->text(), os.text());
  // The wrapper has no errno of its own, yet hasErrno still finds its cause's ENOENT.
  EXPECT_EQ(outer.sysErrno(), 0);
  EXPECT_TRUE(outer.hasErrno(ENOENT));
  EXPECT_FALSE(outer.hasErrno(EACCES));
}

TEST(Error, JoinPutsTextsOnTwoLinesAndFindsErrnoInEither) {
  Error j = Error::join(Error("first"), Error::wrap("second: ", Error::fromErrno("rename", "a b", EACCES)));
  // The 13 characters are "first", a newline and "second:".
  EXPECT_EQ(j.text().substr(0, 13), "first\nsecond:");
  ASSERT_EQ(j.causes().size(), 2u);
  EXPECT_EQ(j.causes()[0]->text(), "first");
  EXPECT_TRUE(j.hasErrno(EACCES));
  EXPECT_EQ(Error("plain").cause(), nullptr);
}
