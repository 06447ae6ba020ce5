// The One-With-Many profile analysis: indices per indicator, per complete dyad
// and over the whole matrix, all on ratings mapped to the 0–1 scale of their
// indicator. Pure functions of the data record; no errors.
#include <algorithm>
#include <cmath>
#include <utility>

#include "localization/format.h"
#include "owm/owm.h"

namespace lx::owm {

namespace {

// Keeps only members whose X and Y cells on indicator j are both present, so N counts pairs, not
// members. IL averages the two side means, MD is the focal mean minus the others' mean, and DH is
// the population SD of the per-pair differences. For example, x={0.5,1} and y={0.25,0.75} give IL
// 0.625, MD 0.25 and DH 0, because both differences are 0.25.
PerStat indicatorStat(const Data& d, int j) {
  std::vector<double> rawX, rawY, x, y, diff;
  for (int i = 0; i < d.N; ++i) {
    if (!d.paired(i, j)) continue;
    const double rx = *d.X[i][j], ry = *d.Y[i][j];
    rawX.push_back(rx);
    rawY.push_back(ry);
    x.push_back(d.norm(j, rx));
    y.push_back(d.norm(j, ry));
    diff.push_back(x.back() - y.back());
  }
  PerStat s;
  s.N = static_cast<int>(x.size());
  if (s.N == 0) return s;  // all zero, no RC

  const double mx = mean(x), my = mean(y);
  s.IL = (my + mx) / 2;
  s.MD = mx - my;
  s.DH = popSD(diff);
  s.RawX = mean(rawX);
  s.RawY = mean(rawY);
  s.RawIM = (s.RawY + s.RawX) / 2;
  // DH is measured on the 0–1 scale, so multiplying by the bound width restores raw units: a width
  // of 4 and a DH of 0.1 give a RawDH of 0.4.
  s.RawDH = (d.ScaleMax[j] - d.ScaleMin[j]) * s.DH;

  const double sx = popSD(x), sy = popSD(y);
  // RC is a population Pearson correlation, which is undefined when one side has no spread. This
  // includes a single pair. RC then stays absent instead of dividing by zero.
  if (sx > 0 && sy > 0) {
    double cov = 0;
    for (int t = 0; t < s.N; ++t) cov += (y[t] - my) * (x[t] - mx);
    s.RC = cov / s.N / (sy * sx);
  }
  return s;
}

// Statistics of member i when all its cells are paired.
std::optional<DyadStat> dyadStat(const Data& d, int i) {
  std::vector<double> diff(d.K);
  double levelSum = 0, diffSum = 0;
  for (int j = 0; j < d.K; ++j) {
    if (!d.paired(i, j)) return std::nullopt;
    const double x = d.norm(j, *d.X[i][j]), y = d.norm(j, *d.Y[i][j]);
    diff[j] = x - y;
    levelSum += x + y;
    diffSum += diff[j];
  }
  const double k = d.K;
  DyadStat s;
  s.Member = d.Members[i];
  s.DL = levelSum / (2 * k);
  s.LD = diffSum / k;
  double dev2 = 0, sq = 0;
  for (double v : diff) {
    dev2 += (v - s.LD) * (v - s.LD);
    sq += v * v;
  }
  s.CD = std::sqrt(std::max(0.0, dev2 / k));
  s.PD = std::sqrt(std::max(0.0, sq / k));
  return s;
}

// Incomplete members are listed in Excluded, but their paired cells still feed the per-indicator
// and whole-matrix statistics. Only Dyads omits them.
Result analyzeAll(const Data& d) {
  Result r;
  const std::vector<bool> complete = d.completeDyads();
  for (int i = 0; i < d.N; ++i) {
    if (complete[i]) continue;
    r.HasMissing = true;
    r.Excluded.push_back(d.Members[i]);
  }
  r.Per.reserve(d.K);
  for (int j = 0; j < d.K; ++j) r.Per.push_back(indicatorStat(d, j));
  for (int i = 0; i < d.N; ++i)
    if (auto s = dyadStat(d, i)) r.Dyads.push_back(std::move(*s));
  r.CompleteN = static_cast<int>(r.Dyads.size());
  r.Overall = overallStat(d);
  r.ExcludeIncomplete = false;
  return r;
}

}  // namespace

// Pools every paired cell of the matrix. OL is the mean cell midpoint, OLD is twice the SD of the
// midpoints, OD is the RMS of the differences, and GDI combines OL's distance from 1 with the
// halves of OLD and OD. A single cell with x=1 and y=0.5 gives OL 0.75, OLD 0, OD 0.5 and GDI ≈
// 0.354.
std::optional<OverallStat> overallStat(const Data& d) {
  std::vector<double> mid, diff;
  for (int i = 0; i < d.N; ++i)
    for (int j = 0; j < d.K; ++j) {
      if (!d.paired(i, j)) continue;
      const double x = d.norm(j, *d.X[i][j]), y = d.norm(j, *d.Y[i][j]);
      mid.push_back((x + y) / 2);
      diff.push_back(x - y);
    }
  if (mid.empty()) return std::nullopt;
  OverallStat s;
  s.Cells = static_cast<int>(mid.size());
  s.OL = mean(mid);
  s.OLD = 2 * popSD(mid);
  double sq = 0;
  for (double v : diff) sq += v * v;
  s.OD = std::sqrt(std::max(0.0, sq / s.Cells));
  s.GDI = std::sqrt(
      std::max(0.0, (1 - s.OL) * (1 - s.OL) + s.OLD * s.OLD / 4 + s.OD * s.OD / 4));
  return s;
}

Result analyzeWith(const Data& d, bool excludeIncomplete) {
  if (!excludeIncomplete) return analyzeAll(d);

  // Exclusion: analyse the complete members only (same indicators and scales),
  // then record which members were left out and the rule that was applied.
  const std::vector<bool> complete = d.completeDyads();
  // The copy keeps K, indicators, bounds and labels. Only the member rows are rebuilt, so N is
  // reset below to match the rows, because every loop is bounded by N.
  Data sub = d;
  sub.Members.clear();
  sub.X.clear();
  sub.Y.clear();
  std::vector<std::string> excluded;
  for (int i = 0; i < d.N; ++i) {
    if (!complete[i]) {
      excluded.push_back(d.Members[i]);
      continue;
    }
    sub.Members.push_back(d.Members[i]);
    sub.X.push_back(d.X[i]);
    sub.Y.push_back(d.Y[i]);
  }
  sub.N = static_cast<int>(sub.Members.size());
  Result r = analyzeAll(sub);
  r.ExcludeIncomplete = true;
  // Recomputed from the original data, because the subset holds only complete members and
  // analyzeAll would report no missing data.
  r.HasMissing = !excluded.empty();
  r.Excluded = std::move(excluded);
  return r;
}

}  // namespace lx::owm
