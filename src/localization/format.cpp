/*
 * Turns doubles into display text and sorts them into translated tags. Every formatter maps NaN to
 * the same dash, and most route through fmtFixed, which prints the exact binary value via
 * std::to_chars. The tag functions pick a translation key by fixed thresholds and look it up
 * through tr.
 */
#include "localization/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "localization/locale.h"

namespace lx {
namespace {

const char* const kDash = "—";  // an index that cannot be computed

}  // namespace

std::string fmtFixed(double x, int decimals) {
  if (std::isnan(x)) return kDash;
  if (std::isinf(x)) return x > 0 ? "+Inf" : "-Inf";
  if (decimals < 0) decimals = 0;
  // The largest double has 309 integer digits; room for sign, point and decimals.
  std::string buf(320 + static_cast<std::size_t>(decimals), '\0');
  // Fixed with a precision rounds the exact binary value, ties to even, like printf.
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed,
                           decimals);
  // to_chars reports where it stopped; trimming there drops the unused zero bytes.
  buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
  return buf;
}

std::string fmtN(double x) {
  if (std::isnan(x)) return kDash;
  // Rounding noise around zero never prints with a minus sign.
  if (std::fabs(x) < 5e-13) x = 0;
  // The zeroing also turns -0.0 into 0, so it prints as 0.0000.
  return fmtFixed(x, 4);
}

std::string fmtP(double p) {
  if (std::isnan(p)) return kDash;
  // Values that would round to .000 at three decimals print as a bound instead.
  if (p < 0.0005) return "<.001";
  std::string s = fmtFixed(p, 3);
  // Strips the leading zero: 0.046 becomes .046, while 1 stays 1.000.
  if (!s.empty() && s.front() == '0') s.erase(0, 1);
  return s;
}

std::string fmtPct(double x) {
  if (std::isnan(x)) return kDash;
  return fmtFixed(x, 0) + "%";
}

std::string fmtSigned(double x) {
  if (std::isnan(x)) return kDash;
  if (std::isinf(x)) return x > 0 ? "+Inf" : "-Inf";  // fmtN already carries the sign
  std::string s = fmtN(x);
  // Example: 0.5 gives +0.5000; negatives keep fmtN's minus.
  if (x >= 0) s.insert(0, 1, '+');
  return s;
}

std::string fmtU(double x) {
  if (std::isnan(x)) return kDash;
  if (std::isinf(x)) return x > 0 ? "+Inf" : "-Inf";
  // Shortest round-trip digits in scientific form: "-d.ddde+XX".
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that read back to x, e.g. 12300 as
  // 1.23e+04.
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  auto epos = sci.find('e');
  std::string_view mant = sci.substr(0, epos);
  int exp = std::atoi(std::string(sci.substr(epos + 1)).c_str());

  std::string sign;
  if (!mant.empty() && mant.front() == '-') {
    sign = "-";
    mant.remove_prefix(1);
  }
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;

  // Exponents below -4 or from 6 up stay scientific, padded to two exponent digits: 1e-05 prints
  // as 1e-05.
  if (exp < -4 || exp >= 6) {
    std::string out = sign;
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += exp < 0 ? "e-" : "e+";
    std::string e = std::to_string(std::abs(exp));
    if (e.size() < 2) out += '0';
    return out + e;
  }
  std::string out;
  // Otherwise the result is positional: exponent -3 with digits 1 gives 0.001, exponent 4 with
  // digits 123 gives 12300, and exponent 0 with digits 25 gives 2.5.
  if (exp < 0) {
    out = "0.";
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
  } else if (static_cast<std::size_t>(exp) + 1 >= digits.size()) {
    out = digits + std::string(static_cast<std::size_t>(exp) + 1 - digits.size(), '0');
  } else {
    out = digits;
    out.insert(static_cast<std::size_t>(exp) + 1, 1, '.');
  }
  return sign + out;
}

double mean(const std::vector<double>& xs) {
  double sum = 0;
  for (double x : xs) sum += x;
  // An empty vector gives 0/0, which is NaN and prints as the dash.
  return sum / static_cast<double>(xs.size());
}

// Population deviation: divides by n rather than n - 1. An empty vector gives 0, and a NaN input
// gives NaN.
double popSD(const std::vector<double>& xs) {
  if (xs.empty()) return 0;
  double n = static_cast<double>(xs.size());
  double sum = 0;
  for (double x : xs) sum += x;
  double m = sum / n;
  double ss = 0;
  for (double x : xs) ss += (x - m) * (x - m);
  double v = ss / n;
  if (std::isnan(v)) return v;
  return std::sqrt(std::max(0.0, v));
}

std::string esc(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A verdict needs a value: an index that cannot be computed gets the same dash as
// its number instead of a label the comparisons would pick by accident.
std::string levelTag(double x) {
  if (std::isnan(x)) return kDash;
  // Boundaries belong to the higher band: 0.5 is mid, and 0.7 is high.
  if (x < 0.5) return tr("tag_low");
  if (x < 0.7) return tr("tag_mid");
  return tr("tag_high");
}

std::string discrepancyTag(double x) {
  if (std::isnan(x)) return kDash;
  if (x < 0.05) return tr("tag_small");
  if (x < 0.125) return tr("tag_medium");
  return tr("tag_large");
}

std::string diffTag(double d) {
  if (std::isnan(d)) return kDash;
  double a = std::fabs(d);
  if (a < 0.05) return tr("tag_diff_small");
  // The sign names which side is larger: -0.2 has a gap of 0.2 and gets the label △ Y>X.
  std::string dir = d < 0 ? "Y>X" : "X>Y";
  if (a < 0.125) return tr("tag_slight") + " " + dir;
  return (a < 0.25 ? std::string("△ ") : std::string("▲ ")) + dir;
}

std::string corrTag(double r) {
  if (std::isnan(r)) return kDash;
  if (r >= 0.6) return tr("tag_strong_pos");
  if (r >= 0.3) return tr("tag_pos");
  // The bands are symmetric with inclusive ends at ±0.3 and ±0.6: 0.3 counts as positive, and -0.3
  // as negative.
  if (r > -0.3) return tr("tag_weak");
  if (r > -0.6) return tr("tag_neg");
  return tr("tag_strong_neg");
}

}  // namespace lx
