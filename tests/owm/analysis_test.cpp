// The One-With-Many profile analysis on small data sets whose indices were worked
// out by hand (ratings on 1–5 scales map to quarters).
#include <gtest/gtest.h>

#include <cmath>

#include "owm/owm.h"
#include "owm_fixtures.h"

namespace {

using lx::owm::analyzeWith;
using lx::owm::Data;
using lx::owm::Result;
using owmtest::makeData;
using owmtest::NA;

constexpr double kTol = 1e-12;

// Normalised ratings of sampleComplete:
//   x = Ann (1, .5)  Bob (.5, 0)   Cy (.75, 1)
//   y = Ann (.75,.5) Bob (.5, .25) Cy (.25, 1)
TEST(OwmAnalysis, CompleteDataByHand) {
  const Result r = analyzeWith(owmtest::sampleComplete(), false);
  EXPECT_FALSE(r.HasMissing);
  EXPECT_FALSE(r.ExcludeIncomplete);
  EXPECT_TRUE(r.Excluded.empty());
  ASSERT_EQ(r.Per.size(), 2u);

  // Trust: x (1, .5, .75), y (.75, .5, .25), differences (.25, 0, .5).
  const auto& t = r.Per[0];
  EXPECT_EQ(t.N, 3);
  EXPECT_NEAR(t.IL, 0.625, kTol);
  EXPECT_NEAR(t.MD, 0.25, kTol);
  EXPECT_NEAR(t.DH, std::sqrt(0.125 / 3), kTol);
  ASSERT_TRUE(t.RC.has_value());
  EXPECT_NEAR(*t.RC, 0.5, kTol);  // cov .0625/3 over sx = sy = sqrt(.125/3)
  EXPECT_NEAR(t.RawX, 4, kTol);
  EXPECT_NEAR(t.RawY, 3, kTol);
  EXPECT_NEAR(t.RawIM, 3.5, kTol);
  EXPECT_NEAR(t.RawDH, 4 * std::sqrt(0.125 / 3), kTol);

  // Clarity: x (.5, 0, 1), y (.5, .25, 1); mean y 7/12.
  const auto& c = r.Per[1];
  EXPECT_NEAR(c.IL, (0.5 + 7.0 / 12) / 2, kTol);
  EXPECT_NEAR(c.MD, -1.0 / 12, kTol);
  EXPECT_NEAR(c.DH, std::sqrt(2.0) / 12, kTol);  // deviations 1/12, -2/12, 1/12
  // cov = .375/3; sx = sqrt(.5/3); sy = sqrt(.2916667/3) = sqrt(7/72)
  EXPECT_NEAR(*c.RC, 0.125 / (std::sqrt(0.5 / 3) * std::sqrt(7.0 / 72)), kTol);
  EXPECT_NEAR(c.RawY, 10.0 / 3, kTol);

  ASSERT_EQ(r.CompleteN, 3);
  ASSERT_EQ(r.Dyads.size(), 3u);
  // Ann: d = (.25, 0); Bob: d = (0, -.25); Cy: d = (.5, 0).
  const double expected[3][4] = {{0.6875, 0.125, 0.125, std::sqrt(0.03125)},
                                 {0.3125, -0.125, 0.125, std::sqrt(0.03125)},
                                 {0.75, 0.25, 0.25, std::sqrt(0.125)}};
  for (int i = 0; i < 3; ++i) {
    const auto& s = r.Dyads[i];
    EXPECT_EQ(s.Member, owmtest::sampleComplete().Members[i]);
    EXPECT_NEAR(s.DL, expected[i][0], kTol) << i;
    EXPECT_NEAR(s.LD, expected[i][1], kTol) << i;
    EXPECT_NEAR(s.CD, expected[i][2], kTol) << i;
    EXPECT_NEAR(s.PD, expected[i][3], kTol) << i;
    EXPECT_NEAR(s.PD * s.PD, s.LD * s.LD + s.CD * s.CD, kTol);
  }

  // Midpoints .875 .5 | .5 .125 | .5 1 ; differences .25 0 | 0 -.25 | .5 0.
  ASSERT_TRUE(r.Overall.has_value());
  const auto& o = *r.Overall;
  EXPECT_EQ(o.Cells, 6);
  EXPECT_NEAR(o.OL, 3.5 / 6, kTol);
  const double varMid = (0.875 * 0.875 + 3 * 0.25 + 0.125 * 0.125 + 1) / 6 - (3.5 / 6) * (3.5 / 6);
  EXPECT_NEAR(o.OLD, 2 * std::sqrt(varMid), 1e-12);
  EXPECT_NEAR(o.OD, 0.25, kTol);
  EXPECT_NEAR(o.GDI,
              std::sqrt((1 - 3.5 / 6) * (1 - 3.5 / 6) + o.OLD * o.OLD / 4 + 0.0625 / 4), kTol);
  // Without missing ratings the three levels agree.
  EXPECT_NEAR((r.Per[0].IL + r.Per[1].IL) / 2, o.OL, kTol);
  EXPECT_NEAR((r.Dyads[0].DL + r.Dyads[1].DL + r.Dyads[2].DL) / 3, o.OL, kTol);
}

TEST(OwmAnalysis, MissingRatingKeepsOtherCells) {
  const Data d = owmtest::sampleMissing();  // Dan lacks the focal Clarity rating
  const Result r = analyzeWith(d, false);
  EXPECT_TRUE(r.HasMissing);
  EXPECT_FALSE(r.ExcludeIncomplete);
  EXPECT_EQ(r.Excluded, (std::vector<std::string>{"Dan"}));
  EXPECT_EQ(r.CompleteN, 3);
  EXPECT_EQ(r.Dyads.back().Member, "Cy");
  // Dan's Trust cell (x .25, y 0) still counts for the indicator and the matrix.
  EXPECT_EQ(r.Per[0].N, 4);
  EXPECT_NEAR(r.Per[0].IL, 0.5, kTol);
  EXPECT_NEAR(r.Per[0].RawX, 3.5, kTol);
  EXPECT_EQ(r.Per[1].N, 3);
  ASSERT_TRUE(r.Overall);
  EXPECT_EQ(r.Overall->Cells, 7);
  EXPECT_NEAR(r.Overall->OL, 3.625 / 7, kTol);
  EXPECT_NEAR(r.Overall->OD, std::sqrt(0.4375 / 7), kTol);
  EXPECT_EQ(lx::owm::overallStat(d)->Cells, 7);

  // The exclusion option analyses the three complete members only.
  const Result ex = analyzeWith(d, true);
  const Result full = analyzeWith(owmtest::sampleComplete(), false);
  EXPECT_TRUE(ex.ExcludeIncomplete);
  EXPECT_TRUE(ex.HasMissing);
  EXPECT_EQ(ex.Excluded, (std::vector<std::string>{"Dan"}));
  EXPECT_EQ(ex.Per[0].N, 3);
  EXPECT_DOUBLE_EQ(ex.Per[0].IL, full.Per[0].IL);
  EXPECT_DOUBLE_EQ(ex.Overall->OL, full.Overall->OL);
  EXPECT_EQ(ex.CompleteN, 3);
}

TEST(OwmAnalysis, DegenerateShapes) {
  // n = 1: no spread, so DH = 0 and no RC.
  const Result one = analyzeWith(makeData({"A"}, {"I", "J"}, {{5, 2}}, {{1, 4}}, {1, 1}, {5, 5}), false);
  for (const auto& p : one.Per) {
    EXPECT_EQ(p.N, 1);
    EXPECT_EQ(p.DH, 0);
    EXPECT_FALSE(p.RC.has_value());
  }

  // k = 1: CD = 0 and PD = |LD|.
  const Result k1 = analyzeWith(
      makeData({"A", "B"}, {"I"}, {{2}, {5}}, {{4}, {3}}, {1}, {5}), false);
  for (const auto& s : k1.Dyads) {
    EXPECT_EQ(s.CD, 0);
    EXPECT_DOUBLE_EQ(s.PD, std::fabs(s.LD));
  }
  EXPECT_NEAR(k1.Dyads[0].LD, -0.5, kTol);

  // Constant focal ratings on an indicator: no RC there, RC elsewhere.
  const Result flat = analyzeWith(makeData({"A", "B", "C"}, {"I", "J"}, {{3, 1}, {3, 3}, {3, 5}},
                                           {{1, 2}, {2, 3}, {5, 4}}, {1, 1}, {5, 5}),
                                  false);
  EXPECT_FALSE(flat.Per[0].RC.has_value());
  ASSERT_TRUE(flat.Per[1].RC.has_value());
  // Same for constant others' ratings.
  const Result flatY = analyzeWith(
      makeData({"A", "B"}, {"I"}, {{1}, {5}}, {{4}, {4}}, {1}, {5}), false);
  EXPECT_FALSE(flatY.Per[0].RC.has_value());

  // Nothing paired at all.
  const Result none = analyzeWith(
      makeData({"A", "B"}, {"I", "J"}, {{1, NA}, {NA, NA}}, {{NA, 2}, {3, NA}}, {1, 1}, {5, 5}),
      false);
  for (const auto& p : none.Per) {
    EXPECT_EQ(p.N, 0);
    EXPECT_EQ(p.IL, 0);
    EXPECT_EQ(p.MD, 0);
    EXPECT_EQ(p.DH, 0);
    EXPECT_EQ(p.RawX, 0);
    EXPECT_EQ(p.RawDH, 0);
    EXPECT_FALSE(p.RC.has_value());
  }
  EXPECT_TRUE(none.Dyads.empty());
  EXPECT_EQ(none.CompleteN, 0);
  EXPECT_FALSE(none.Overall.has_value());
  EXPECT_TRUE(none.HasMissing);
  EXPECT_EQ(none.Excluded, (std::vector<std::string>{"A", "B"}));
}

TEST(OwmAnalysis, PerfectAgreementAndMixedScales) {
  // Everyone at the top of scales 1–5 and 0–10: the ideal state.
  const Result top = analyzeWith(
      makeData({"A", "B"}, {"I", "J"}, {{5, 10}, {5, 10}}, {{5, 10}, {5, 10}}, {1, 0}, {5, 10}),
      false);
  ASSERT_TRUE(top.Overall);
  EXPECT_EQ(top.Overall->OL, 1);
  EXPECT_EQ(top.Overall->OLD, 0);
  EXPECT_EQ(top.Overall->OD, 0);
  EXPECT_EQ(top.Overall->GDI, 0);

  // 3 on 1–5 and 5 on 1–9 are both 0.5; raw figures stay on their own scales.
  const Result mixed = analyzeWith(
      makeData({"A"}, {"I", "J"}, {{3, 5}}, {{1, 9}}, {1, 1}, {5, 9}), false);
  EXPECT_DOUBLE_EQ(mixed.Per[0].MD, 0.5);   // x .5, y 0
  EXPECT_DOUBLE_EQ(mixed.Per[1].MD, -0.5);  // x .5, y 1
  EXPECT_DOUBLE_EQ(mixed.Per[1].RawIM, 7);
  ASSERT_EQ(mixed.Dyads.size(), 1u);
  EXPECT_DOUBLE_EQ(mixed.Dyads[0].LD, 0);
  EXPECT_DOUBLE_EQ(mixed.Dyads[0].CD, 0.5);
  EXPECT_DOUBLE_EQ(mixed.Dyads[0].DL, 0.5);
}

}  // namespace
