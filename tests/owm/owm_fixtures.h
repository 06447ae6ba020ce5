// Small One-With-Many data sets and temporary folders shared by the mode's tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "localization/locale.h"
#include "owm/owm.h"

namespace owmtest {

using Grid = std::vector<std::vector<std::optional<double>>>;
inline constexpr std::nullopt_t NA = std::nullopt;

inline lx::owm::Data makeData(std::vector<std::string> members, std::vector<std::string> indicators,
                              Grid x, Grid y, std::vector<double> lo, std::vector<double> hi,
                              std::string xLabel = "Leader", std::string yLabel = "Team") {
  lx::owm::Data d;
  d.N = static_cast<int>(members.size());
  d.K = static_cast<int>(indicators.size());
  d.Members = std::move(members);
  d.Indicators = std::move(indicators);
  d.X = std::move(x);
  d.Y = std::move(y);
  d.ScaleMin = std::move(lo);
  d.ScaleMax = std::move(hi);
  d.DefaultMin = d.ScaleMin.empty() ? 0 : d.ScaleMin[0];
  d.DefaultMax = d.ScaleMax.empty() ? 0 : d.ScaleMax[0];
  d.XLabel = std::move(xLabel);
  d.YLabel = std::move(yLabel);
  return d;
}

// Three complete members on two 1–5 indicators; norms are quarters, so every
// index can be checked by hand.
inline lx::owm::Data sampleComplete() {
  return makeData({"Ann", "Bob", "Cy"}, {"Trust", "Clarity"}, {{5, 3}, {3, 1}, {4, 5}},
                  {{4, 3}, {3, 2}, {2, 5}}, {1, 1}, {5, 5});
}

// sampleComplete plus a fourth member whose focal rating of Clarity is missing.
inline lx::owm::Data sampleMissing() {
  return makeData({"Ann", "Bob", "Cy", "Dan"}, {"Trust", "Clarity"},
                  {{5, 3}, {3, 1}, {4, 5}, {2, NA}}, {{4, 3}, {3, 2}, {2, 5}, {1, 4}}, {1, 1},
                  {5, 5});
}

// A fresh folder under the system temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("lx-owm-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  static int& counter() {
    static int c = 0;
    return c;
  }
  std::filesystem::path path_;
};

// Switches the interface locale for one scope and restores "en".
class LocaleScope {
 public:
  explicit LocaleScope(const char* id) { lx::setLocaleID(id); }
  ~LocaleScope() { lx::setLocaleID("en"); }
};

}  // namespace owmtest
