// The formatters that print every number of the system, the shared statistics
// and the HTML escaping of the reports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lx {

std::string fmtN(double x);       // 4 decimals, "—" for NaN
std::string fmtP(double p);       // ".046", "<.001", "—"
std::string fmtPct(double x);     // "46%"
std::string fmtSigned(double x);  // "+0.5000"
std::string fmtU(double x);       // shortest exact form: 5, 2.5, 1e-05, 1e+06
// Fixed-point with `decimals` digits, exact binary value, ties to even.
std::string fmtFixed(double x, int decimals);

double mean(const std::vector<double>& xs);
double popSD(const std::vector<double>& xs);

// & < > " -> entities; the apostrophe is kept.
std::string esc(std::string_view s);

std::string levelTag(double x);
std::string discrepancyTag(double x);
std::string diffTag(double d);
std::string corrTag(double r);

}  // namespace lx
