// The One-With-Many figure report: whole-matrix indices, one profile panel per
// complete dyad (largest PD first) and one scatter panel per indicator.
#include <algorithm>
#include <numeric>

#include "common/atomic_file.h"
#include "localization/format.h"
#include "localization/locale.h"
#include "owm/reports.h"

namespace lx::owm {

namespace {

// The colours here must match the inline swatch colours of the legend below, with the "lead"
// classes drawing the X series and the "follow" classes drawing the Y series. The other class
// names are the ones written by profilePanel and scatterPanel.
const char* const kFigureStyle =
    ":root{--ink:#1b2733;--sub:#5d7186;--line:#d6dee6;--lead:#1f6feb;--follow:#d1611a;"
    "--gap:#1f6feb14}\n"
    "*{box-sizing:border-box}\n"
    "body{margin:0;padding:28px 32px 56px;font-family:\"Segoe UI\",\"Noto Sans\",\"Yu Gothic\","
    "\"Noto Sans JP\",sans-serif;color:var(--ink);background:#fff;line-height:1.6}\n"
    "h1{font-size:20px;margin:0 0 4px}\n"
    "h2{font-size:15px;margin:34px 0 10px;padding-bottom:6px;border-bottom:2px solid "
    "var(--line)}\n"
    ".meta{color:var(--sub);font-size:13px;margin-bottom:6px}\n"
    ".idx{display:flex;gap:26px;flex-wrap:wrap;margin:14px 0 4px;padding:12px 16px;"
    "border:1px solid var(--line);border-radius:8px}\n"
    ".idx div{font-size:13px;color:var(--sub)}\n"
    ".idx b{display:block;font-size:19px;color:var(--ink);font-variant-numeric:tabular-nums}\n"
    ".grid2{display:flex;flex-wrap:wrap;gap:18px}\n"
    ".cell{width:260px}\n"
    ".panel{width:260px;height:178px;display:block}\n"
    ".grid{stroke:#d6dee6;stroke-width:1}\n"
    ".ident{stroke:#9fb0c0;stroke-width:1;stroke-dasharray:4 3}\n"
    ".gap{fill:#1f6feb;fill-opacity:.10;stroke:none}\n"
    "polyline.lead{fill:none;stroke:#1f6feb;stroke-width:2}\n"
    "polyline.follow{fill:none;stroke:#d1611a;stroke-width:2}\n"
    "circle.lead{fill:#1f6feb;stroke:none}\n"
    "circle.follow{fill:#d1611a;stroke:none}\n"
    ".pt{fill:#1f6feb;fill-opacity:.75;stroke:none}\n"
    ".tick{font-size:9px;fill:#5d7186;text-anchor:end}\n"
    ".num{font-size:10px;fill:#5d7186;text-anchor:middle}\n"
    ".title{font-size:12px;font-weight:700;fill:#1b2733}\n"
    ".stat{font-size:10px;fill:#5d7186;text-anchor:end}\n"
    ".axis{font-size:9px;fill:#5d7186}\n"
    ".cap{font-size:11px;color:var(--sub);margin:-6px 0 4px;font-variant-numeric:tabular-nums}\n"
    ".flag{color:#b3261e;font-weight:700}\n"
    ".legend{display:flex;gap:20px;font-size:12px;color:var(--sub);margin:6px 0 2px}\n"
    ".sw{display:inline-block;width:22px;height:0;border-top:3px solid;vertical-align:middle;"
    "margin-right:5px}\n"
    ".note{font-size:12px;color:var(--sub);margin-top:10px}\n"
    ".key{display:flex;flex-wrap:wrap;gap:16px;font-size:12px;color:var(--sub);"
    "margin:2px 0 12px}\n"
    ".key b{color:#1b2733}\n"
    "@media print{body{padding:12px}h2{page-break-after:avoid;break-after:avoid}"
    ".cell{page-break-inside:avoid;break-inside:avoid}}";

}  // namespace

// Builds the whole page as one string. The locale "ja" switches every fixed text to Japanese.
// Sections follow this order: title, meta line, whole-matrix indices, dyad profiles (only when
// there are at least two indicators), one scatter panel per indicator, and the closing note.
std::string figureReportHTML(std::string_view title, const Data& d, const Result& r) {
  const bool ja = localeID() == "ja";
  const std::string xLabel = d.xLabel(), yLabel = d.yLabel();
  std::string out;
  // A capacity estimate only, scaled by dyads, indicators and members; the string still grows past
  // it if needed.
  out.reserve(8192 + r.Dyads.size() * 4096 + static_cast<size_t>(d.K) * (1500 + d.N * 64));

  out += "<!DOCTYPE html><html lang=\"";
  out += ja ? "ja" : "en";
  out += "\"><head><meta charset=\"utf-8\">";
  out += "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">";
  out += "<title>" + esc(title) + " — " +
         esc(ja ? "LX-OWM プロフィール図" : "LX-OWM Profile Report");
  out += "</title><style>";
  out += kFigureStyle;
  out += "</style></head><body>";
  out += "<h1>" + esc(title) + "</h1>";

  std::string scale;
  // The emptiness check guards the read of index 0 when no bounds are stored. A shared scale
  // prints indicator 1's L and U.
  if (d.uniformScale() && !d.ScaleMin.empty())
    scale = "L=" + fmtU(d.ScaleMin[0]) + " / U=" + fmtU(d.ScaleMax[0]);
  else
    scale = ja ? "尺度は指標ごとに指定" : "Scale specified per indicator";
  // Here n is the number of complete dyads in the result, not d.N, so it falls below the member
  // count whenever some member is incomplete.
  out += "<div class=\"meta\">" + esc("Lunavex Analyzer") + " " + esc("1.0.0") +
         " · One-With-Many · n=" + std::to_string(r.Dyads.size()) +
         " · k=" + std::to_string(d.K) + " · " + esc(scale) + " · " +
         esc(ja ? "すべて0〜1に正規化" : "all scores normalized to 0–1") + "</div>";

  // The index box is omitted entirely when no cell is paired.
  if (r.Overall) {
    const OverallStat& o = *r.Overall;
    const std::pair<const char*, double> entries[] = {
        {ja ? "OL 全体水準" : "OL Overall Level", o.OL},
        {ja ? "OLD 全体水準散布" : "OLD Overall Level Dispersion", o.OLD},
        {ja ? "OD 全体乖離" : "OD Overall Discrepancy", o.OD},
        {ja ? "GDI 総合乖離指標" : "GDI Global Discrepancy Index", o.GDI},
    };
    out += "<div class=\"idx\">";
    for (const auto& [label, value] : entries)
      out += "<div>" + esc(label) + "<b>" + fmtN(value) + "</b></div>";
    out += "</div>";
  }

  // A profile needs at least two indicators to draw lines and shading, so with K=1 the dyad
  // section is skipped.
  if (d.K > 1) {
    out += "<h2>" + esc(ja ? "対ごとのプロフィール（PD の大きい順）" : "Dyad profiles (largest PD first)") +
           "</h2>";
    out += "<div class=\"legend\"><span><i class=\"sw\" style=\"border-color:#1f6feb\"></i>" +
           esc(xLabel) + " X</span>";
    out += "<span><i class=\"sw\" style=\"border-color:#d1611a\"></i>" + esc(yLabel) +
           " Y</span>";
    out += "<span>" +
           esc(ja ? "塗りつぶし＝両者のズレ" : "shading = discrepancy between the two sides") +
           "</span></div>";
    // Numbers the indicators 1…K, matching the numbers written under each profile panel's points.
    out += "<div class=\"key\">";
    for (int j = 0; j < d.K; ++j)
      out += "<span><b>" + std::to_string(j + 1) + "</b> " + esc(d.Indicators[j]) + "</span>";
    out += "</div>";

    // Sorts positions rather than copying the dyads. The stable sort keeps member order among
    // equal PD values, so PD values {0.2, 0.5, 0.2} give the order 1, 0, 2.
    std::vector<size_t> order(r.Dyads.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return r.Dyads[a].PD > r.Dyads[b].PD; });
    out += "<div class=\"grid2\">";
    for (size_t idx : order) {
      const DyadStat& ds = r.Dyads[idx];
      // A DyadStat carries only the member's name, so the row is found by name. Member names are
      // pairwise different, so the first match is the row.
      auto it = std::find(d.Members.begin(), d.Members.end(), ds.Member);
      if (it == d.Members.end()) continue;  // a dyad always names one of the members
      const int i = static_cast<int>(it - d.Members.begin());
      std::vector<double> xs, ys;
      xs.reserve(d.K);
      ys.reserve(d.K);
      for (int j = 0; j < d.K; ++j) {
        // Skipping both values together keeps xs and ys aligned by indicator.
        if (!d.paired(i, j)) continue;  // complete dyads are paired everywhere
        xs.push_back(d.norm(j, *d.X[i][j]));
        ys.push_back(d.norm(j, *d.Y[i][j]));
      }
      out += "<div class=\"cell\">";
      out += profilePanel(ds.Member, xs, ys, ds.DL, ds.LD, ds.CD, ds.PD, "");
      out += "</div>";
    }
    out += "</div>";
  }

  out += "<h2>" +
         esc(ja ? "指標ごとの相互評価（点線＝完全一致）"
                : "Reciprocal ratings by indicator (dashed line = perfect agreement)") +
         "</h2><div class=\"grid2\">";
  // Points are read directly from d, so every member with a paired cell on indicator j is plotted.
  for (int j = 0; j < d.K; ++j) {
    std::vector<double> xs, ys;
    for (int i = 0; i < d.N; ++i) {
      if (!d.paired(i, j)) continue;
      xs.push_back(d.norm(j, *d.X[i][j]));
      ys.push_back(d.norm(j, *d.Y[i][j]));
    }
    // The bound check lets a result with fewer Per entries than indicators show "—" instead of
    // reading past the end.
    std::optional<double> rc = j < static_cast<int>(r.Per.size()) ? r.Per[j].RC : std::nullopt;
    out += "<div class=\"cell\">";
    out += scatterPanel(d.Indicators[j], xLabel, xs, rc, ys, "");
    out += "</div>";
  }
  out += "</div>";

  out += "<div class=\"note\">";
  out += esc(ja ? "縦軸・横軸はいずれも正規化得点 (得点−L)/(U−L)。"
                : "Both axes show normalized scores: (score−L)/(U−L).");
  out += esc(ja ? "プロフィール図の塗りつぶしの面積が大きいほど両者のズレが大きく、"
                : "Larger shaded areas in profile plots indicate greater discrepancy between "
                  "the two sides; ");
  out += esc(ja ? "2本の線が平行なら CD=0（高さだけの違い）、交差していれば構成の違いを表します。"
                : "parallel profiles imply CD=0 (level difference only), whereas crossing "
                  "profiles indicate configurational difference.");
  out += "</div></body></html>";
  return out;
}

Status writeHTMLReport(const std::string& path, std::string_view title, const Data& d,
                       const Result& r) {
  // Renders the page and passes it with permission bits 0644 to writeFileAtomic, returning that
  // call's Status unchanged.
  return writeFileAtomic(path, figureReportHTML(title, d, r), 0644);
}

}  // namespace lx::owm
