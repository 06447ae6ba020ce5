// Inline-SVG chart builders of the figure reports. Every coordinate is written
// with one decimal; the page's style sheet gives the class names their look.
#include <algorithm>

#include "localization/format.h"
#include "localization/locale.h"
#include "owm/reports.h"

namespace lx::owm {

namespace {

// Drawing of 260 × 178 user units; plot area x 40…246, y 26…148.
constexpr double kWidth = 260, kHeight = 178;
// The plot area is 206 units wide and 122 high; everything is drawn inside it except the titles,
// ticks and labels.
constexpr double kLeft = 40, kRight = 246, kTop = 26, kBottom = 148;
constexpr double kPlotW = kRight - kLeft, kPlotH = kBottom - kTop;

std::string c1(double v) { return fmtFixed(v, 1); }
double yOf(double v) { return kTop + (1 - v) * kPlotH; }
// Maps 0 to the left edge (40) and 1 to the right (246). For example, 0.5 maps to 143.
double xOf(double v) { return kLeft + kPlotW * v; }

void openSvg(std::string& out, const std::string& ariaLabel) {
  out += "<svg class=\"panel\" viewBox=\"0 0 ";
  out += fmtFixed(kWidth, 0);
  out += " ";
  out += fmtFixed(kHeight, 0);
  out += "\" role=\"img\" aria-label=\"";
  out += esc(ariaLabel);
  out += "\">";
}

void line(std::string& out, const char* cls, double x1, double y1, double x2, double y2) {
  out += "<line class=\"";
  out += cls;
  out += "\" x1=\"" + c1(x1) + "\" y1=\"" + c1(y1) + "\" x2=\"" + c1(x2) + "\" y2=\"" + c1(y2) +
         "\"/>";
}

// Ticks are placed at x=34, just left of the plot, and right-aligned by the tick class. The 3-unit
// offset lowers the baseline so the text sits level with its grid line.
void tick(std::string& out, double level, int decimals) {
  out += "<text class=\"tick\" x=\"" + c1(34) + "\" y=\"" + c1(yOf(level) + 3) + "\">" +
         fmtFixed(level, decimals) + "</text>";
}

// The title is inserted verbatim, so callers escape it first.
void titleText(std::string& out, std::string_view escapedTitle) {
  out += "<text class=\"title\" x=\"" + c1(kLeft) + "\" y=\"16\">";
  out += escapedTitle;
  out += "</text>";
}

std::string point(double x, double y) { return c1(x) + "," + c1(y); }

}  // namespace

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), and records the byte offset
// of the 15th lead byte as the cut point. A 14-code-point label is returned unchanged, while a
// 16-code-point label keeps its first 14 code points plus "…".
std::string shortLabel(std::string_view s) {
  // Count code points by their lead bytes; cut after the 14th.
  size_t count = 0, cut = std::string_view::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (count == 14) cut = i;
    ++count;
  }
  if (count <= 14) return std::string(s);
  return std::string(s.substr(0, cut)) + "…";
}

std::string profilePanel(std::string_view title, const std::vector<double>& first,
                         const std::vector<double>& second, double DL, double LD, double CD,
                         double PD, std::string_view captionSuffix) {
  // Values beyond the shorter series are ignored, so the two series always have equal length.
  const size_t m = std::min(first.size(), second.size());
  std::string out;
  out.reserve(1200 + m * 160);
  openSvg(out, std::string(title) + jpOr(" のプロフィール", " profile"));
  for (double level : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    line(out, "grid", kLeft, yOf(level), kRight, yOf(level));
    tick(out, level, 2);
  }

  std::vector<double> xs(m);
  // Spreads the points evenly across the plot, so m=3 gives x values 40, 143 and 246. A single
  // point is centred at 143.
  for (size_t j = 0; j < m; ++j)
    xs[j] = m == 1 ? kLeft + kPlotW / 2 : kLeft + kPlotW * double(j) / double(m - 1);

  // Traces the first series left to right and the second right to left, so the closed polygon
  // shades the area between the two profiles.
  if (m > 1) {
    out += "<polygon class=\"gap\" points=\"";
    for (size_t j = 0; j < m; ++j) {
      if (j) out += ' ';
      out += point(xs[j], yOf(first[j]));
    }
    for (size_t j = m; j-- > 0;) out += " " + point(xs[j], yOf(second[j]));
    out += "\"/>";
  }
  // Connecting lines need at least two points, but the dots are drawn for every point.
  auto series = [&](const std::vector<double>& vs, const char* cls) {
    if (m > 1) {
      out += "<polyline class=\"";
      out += cls;
      out += "\" points=\"";
      for (size_t j = 0; j < m; ++j) {
        if (j) out += ' ';
        out += point(xs[j], yOf(vs[j]));
      }
      out += "\"/>";
    }
    for (size_t j = 0; j < m; ++j) {
      out += "<circle class=\"";
      out += cls;
      out += " dot\" cx=\"" + c1(xs[j]) + "\" cy=\"" + c1(yOf(vs[j])) + "\" r=\"3\"/>";
    }
  };
  series(first, "lead");
  series(second, "follow");
  // The indicator numbers under the plot match the numbered key on the page.
  for (size_t j = 0; j < m; ++j)
    out += "<text class=\"num\" x=\"" + c1(xs[j]) + "\" y=\"" + c1(162) + "\">" +
           std::to_string(j + 1) + "</text>";
  titleText(out, esc(title));
  // DL always shows three fixed decimals, while the caption values use fmtN.
  out += "<text class=\"stat\" x=\"" + c1(kRight) + "\" y=\"16\">DL " + fmtFixed(DL, 3) +
         "</text>";
  // Closes the SVG before the caption. captionSuffix is appended unescaped, so callers must pass
  // HTML-ready text.
  out += "</svg><div class=\"cap\">LD " + fmtN(LD) + " · CD " + fmtN(CD) + " · PD " + fmtN(PD);
  out += captionSuffix;
  out += "</div>";
  return out;
}

std::string scatterPanel(std::string_view title, std::string_view xAxisLabel,
                         const std::vector<double>& xs, std::optional<double> RC,
                         const std::vector<double>& ys, std::string_view captionSuffix) {
  const size_t n = std::min(xs.size(), ys.size());
  std::string out;
  out.reserve(1200 + n * 64);
  openSvg(out, std::string(title) + jpOr(" の散布図", " scatter plot"));
  for (double level : {0.0, 0.5, 1.0}) {
    line(out, "grid", kLeft, yOf(level), kRight, yOf(level));
    line(out, "grid", xOf(level), kTop, xOf(level), kBottom);
    tick(out, level, 1);
  }
  // The dashed identity diagonal runs from (0,0) to (1,1); points on it have equal ratings from
  // both sides.
  line(out, "ident", kLeft, kBottom, kRight, kTop);
  for (size_t i = 0; i < n; ++i)
    out += "<circle class=\"pt\" cx=\"" + c1(xOf(xs[i])) + "\" cy=\"" + c1(yOf(ys[i])) +
           "\" r=\"3.5\"/>";
  // Unlike the profile panel, the scatter title is shortened to 14 code points so it fits above
  // the plot.
  titleText(out, esc(shortLabel(title)));
  out += "<text class=\"axis\" x=\"" + c1(kLeft) + "\" y=\"" + c1(170) + "\">" +
         esc(xAxisLabel) + " →</text>";
  out += "</svg><div class=\"cap\">RC ";
  out += RC ? fmtN(*RC) : "—";
  out += captionSuffix;
  out += "</div>";
  return out;
}

}  // namespace lx::owm
