// One-With-Many HTML outputs: the profile and scatter panels (inline SVG, shared
// with the Round-Robin figures), the figure report and the methods report.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "owm/owm.h"

namespace lx::owm {

// Two rating profiles of one dyad over the indicators (values on the 0–1 scale),
// the shaded gap between them, DL at the top right and LD · CD · PD in the caption.
// `captionSuffix` is HTML inserted verbatim (callers escape it).
std::string profilePanel(std::string_view title, const std::vector<double>& first,
                         const std::vector<double>& second, double DL, double LD, double CD,
                         double PD, std::string_view captionSuffix);

// The pairs of one indicator as a scatter plot (horizontal values against vertical
// values) with the line of perfect agreement and RC in the caption.
std::string scatterPanel(std::string_view title, std::string_view xAxisLabel,
                         const std::vector<double>& xs, std::optional<double> RC,
                         const std::vector<double>& ys, std::string_view captionSuffix);

// A title of more than 14 code points cut to its first 14 followed by "…".
std::string shortLabel(std::string_view s);

// The figure report page, and its writer (permission bits 0644).
std::string figureReportHTML(std::string_view title, const Data& d, const Result& r);
Status writeHTMLReport(const std::string& path, std::string_view title, const Data& d,
                       const Result& r);

// The methods report: Japanese under the locale "ja", otherwise English.
std::string owmPaperReportHTML(std::string_view title, const Data& d, const Result& r);
std::string owmPaperReportEnglishHTML(std::string_view title, const Data& d, const Result& r);
Status writeOWMPaperReport(const std::string& path, std::string_view title, const Data& d,
                           const Result& r);
Status writeOWMPaperReportEnglish(const std::string& path, std::string_view title,
                                  const Data& d, const Result& r);

}  // namespace lx::owm
