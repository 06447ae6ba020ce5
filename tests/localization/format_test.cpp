/*
 * Table tests for the number formatters, mean and population standard deviation, HTML escaping,
 * and verdict tags in two locales. check runs one formatter over its cases and prints each input
 * with 17 significant digits, so a failing double shows its exact value. The verdict test switches
 * the shared locale to ja and sets it back to en at its end, so later tests still see English.
 */
#include "localization/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>

#include "localization/locale.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct FmtCase {
  double x;
  const char* want;
};

void check(const char* name, std::string (*fn)(double), std::initializer_list<FmtCase> cases) {
  for (const auto& c : cases)
    EXPECT_EQ(fn(c.x), c.want) << name << "(" << std::setprecision(17) << c.x << ")";
}

TEST(Format, FixedFormatters) {
  // fmtN gives four decimals: values under half a unit lose their sign (-4.9e-13 gives "0.0000"),
  // but -1e-5 keeps "-0.0000". NaN becomes an em dash, infinities are signed, and 1e20 is written
  // out without an exponent.
  check("fmtN", lx::fmtN,
        {{0.5, "0.5000"}, {-1.25, "-1.2500"}, {12, "12.0000"}, {1e-13, "0.0000"},
         {-4.9e-13, "0.0000"}, {-1e-5, "-0.0000"}, {0.00005, "0.0001"},  // above the half
         {0.00015, "0.0001"},                                              // below the half
         {0.03125, "0.0312"}, {0.09375, "0.0938"},                         // exact ties to even
         {kNaN, "—"}, {kInf, "+Inf"}, {-kInf, "-Inf"}, {1e20, "100000000000000000000.0000"}});
  // fmtP gives three decimals with no leading zero. Anything below 0.001, negatives included,
  // becomes "<.001", while 0.0005 reaches ".001" and 0.9996 rounds to "1.000".
  check("fmtP", lx::fmtP,
        {{0.00049, "<.001"}, {0.05, ".050"}, {kNaN, "—"}, {0.0456, ".046"}, {0.0005, ".001"},
         {1, "1.000"}, {0.9996, "1.000"}, {-0.2, "<.001"}, {0.5, ".500"}});
  // fmtPct rounds exact halves to even: 0.5 gives 0, 2.5 gives 2, 3.5 gives 4 and 99.5 gives 100.
  check("fmtPct", lx::fmtPct,
        {{0.5, "0%"}, {99.5, "100%"}, {45.6, "46%"}, {2.5, "2%"}, {3.5, "4%"}, {kNaN, "—"},
         {100, "100%"}});
  // Non-negative values get a leading plus sign, and so does 1e-14 once it rounds to zero.
  check("fmtSigned", lx::fmtSigned,
        {{0, "+0.0000"}, {-0.25, "-0.2500"}, {0.5, "+0.5000"}, {kNaN, "—"}, {kInf, "+Inf"},
         {-kInf, "-Inf"}, {1e-14, "+0.0000"}});
  EXPECT_EQ(lx::fmtFixed(2.675, 2), "2.67");  // 2.675 is stored just below the half
  // -0.5 rounds to even, giving zero, but keeps its minus sign.
  EXPECT_EQ(lx::fmtFixed(-0.5, 0), "-0");
  EXPECT_EQ(lx::fmtFixed(1.5, 0), "2");
}

TEST(Format, ShortestExactForm) {
  // Exponent form appears below 1e-4 and from 1e6 upward, as in 0.00001 to "1e-05" and 1234567 to
  // "1.234567e+06". The mantissa uses as many digits as needed to be exact, as in the 17 digits of
  // 0.1 + 0.2.
  check("fmtU", lx::fmtU,
        {{5, "5"}, {2.5, "2.5"}, {0.0001, "0.0001"}, {0.00001, "1e-05"}, {123456, "123456"},
         {1000000, "1e+06"}, {1e21, "1e+21"}, {0, "0"}, {-2.5, "-2.5"}, {100, "100"},
         {999999, "999999"}, {1234567, "1.234567e+06"}, {0.00012, "0.00012"},
         {-0.000015, "-1.5e-05"}, {0.1 + 0.2, "0.30000000000000004"}, {1e100, "1e+100"},
         {1.5e-300, "1.5e-300"}, {123.456, "123.456"}, {kInf, "+Inf"}, {-kInf, "-Inf"}});
}

TEST(Format, MeanAndPopulationSD) {
  // The mean is 5 and the squared deviations sum to 32, so the variance is 32 / 8 = 4 and the SD
  // is 2.
  EXPECT_DOUBLE_EQ(lx::popSD({2, 4, 4, 4, 5, 5, 7, 9}), 2);
  // A single value or no values at all give 0, not NaN.
  EXPECT_EQ(lx::popSD({3.7}), 0);
  EXPECT_EQ(lx::popSD({}), 0);
  EXPECT_EQ(lx::popSD({0.25, 0.25, 0.25}), 0);
  EXPECT_DOUBLE_EQ(lx::popSD({1, 3}), 1);  // divisor n, not n - 1
  EXPECT_TRUE(std::isnan(lx::popSD({1, kNaN})));
  EXPECT_DOUBLE_EQ(lx::mean({1, 2, 3, 4}), 2.5);
  EXPECT_DOUBLE_EQ(lx::mean({0.25}), 0.25);
}

TEST(Format, EscapeForHtml) {
  // The single quote passes through, and an existing entity is escaped again, because & itself is
  // escaped.
  EXPECT_EQ(lx::esc("a&b<c>\"d'e"), "a&amp;b&lt;c&gt;&quot;d'e");
  EXPECT_EQ(lx::esc("&lt;"), "&amp;lt;");
  EXPECT_EQ(lx::esc("日本語 ↑"), "日本語 ↑");
  EXPECT_EQ(lx::esc(""), "");
}

TEST(Format, VerdictTagsInEnglishAndJapanese) {
  struct Case {
    std::function<std::string(double)> fn;
    double x;
    const char* en;
    const char* ja;
  } cases[] = {
      {lx::levelTag, 0.49, "↓ Low", "↓ 低"},
      {lx::levelTag, 0.5, "≈ Mid", "≈ 中"},
      {lx::levelTag, 0.7, "↑ High", "↑ 高"},
      {lx::discrepancyTag, 0.049, "○ Small", "○ 小"},
      {lx::discrepancyTag, 0.05, "△ Medium", "△ 中"},
      {lx::discrepancyTag, 0.125, "▲ Large", "▲ 大"},
      {lx::corrTag, 0.6, "↑ Strong +", "↑ 強い正"},
      {lx::corrTag, 0.3, "＋ Positive", "＋ 正"},
      {lx::corrTag, 0.0, "≈ Weak", "≈ 弱い"},
      {lx::corrTag, -0.3, "－ Negative", "－ 負"},
      {lx::corrTag, -0.6, "↓ Strong −", "↓ 強い負"},
      {lx::diffTag, 0.04, "○ Small gap", "○ 差小"},
      {lx::diffTag, -0.04, "○ Small gap", "○ 差小"},
      {lx::diffTag, 0.1, "△ Slight X>Y", "△ やや X>Y"},
      {lx::diffTag, -0.2, "△ Y>X", "△ Y>X"},
      {lx::diffTag, -0.125, "△ Y>X", "△ Y>X"},
      {lx::diffTag, 0.25, "▲ X>Y", "▲ X>Y"},
      {lx::diffTag, 0.3, "▲ X>Y", "▲ X>Y"},
      // An index that cannot be computed gets no verdict.
      {lx::levelTag, kNaN, "—", "—"},
      {lx::discrepancyTag, kNaN, "—", "—"},
      {lx::corrTag, kNaN, "—", "—"},
      {lx::diffTag, kNaN, "—", "—"},
  };
  // The cases pin the boundaries: 0.5 is already Mid and 0.05 already Medium, while diffTag keeps
  // "Small gap" for ±0.04 and then depends on the sign and size of the gap.
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.x), c.en) << c.x;
  // setLocaleID returns true when it accepts the id.
  ASSERT_TRUE(lx::setLocaleID("ja"));
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.x), c.ja) << c.x;
  // The locale is reset so that later tests get English tags.
  lx::setLocaleID("en");
}

}  // namespace
