// The One-With-Many methods report: a methods paragraph, a results sentence, the
// indicator and dyad tables, reproducibility information, references and a note.
#include "common/atomic_file.h"
#include "localization/format.h"
#include "localization/locale.h"
#include "localization/report_head.h"
#include "owm/reports.h"

namespace lx::owm {

namespace {

// The method name given to both the Japanese and the English paper heads.
constexpr const char* kMethodLabel = "Lunavex One-With-Many";

// Inserts its argument verbatim, so callers must pass text already escaped with esc or produced by
// a formatter.
std::string td(const std::string& cellHTML) { return "<td>" + cellHTML + "</td>"; }
// An absent RC, where one side had no spread, is printed as a dash.
std::string rcText(const std::optional<double>& rc) { return rc ? fmtN(*rc) : "—"; }

// Here n is d.N, the members of the data passed in, while the meta line counts complete dyads. The
// two differ whenever members are incomplete.
std::string reproducibilityBox(const Data& d, const Result& r) {
  return "<div class=\"box mono\">App=Lunavex Analyzer 1.0.0<br>n=" + std::to_string(d.N) +
         "<br>k=" + std::to_string(d.K) + "<br>exclude_incomplete=" +
         (r.ExcludeIncomplete ? "true" : "false") + "<br></div>";
}

// One row per complete dyad in member order, unsorted unlike the figure report. The last column is
// always a dash.
std::string dyadRows(const Result& r) {
  std::string out;
  for (const DyadStat& ds : r.Dyads)
    out += "<tr>" + td(esc(ds.Member)) + td(fmtN(ds.DL)) + td(fmtN(ds.LD)) + td(fmtN(ds.CD)) +
           td(fmtN(ds.PD)) + td("—") + "</tr>";
  return out;
}

}  // namespace

// The Japanese paper, in this order: head, meta line, methods paragraph, results sentence (only
// when the whole-matrix block exists), indicator table, dyad table, reproducibility box,
// references and foot.
std::string owmPaperReportHTML(std::string_view title, const Data& d, const Result& r) {
  std::string out = paperHead(title, kMethodLabel);
  out += "<p class=\"meta\">n=" + std::to_string(r.Dyads.size()) + " ・ k=" + std::to_string(d.K) +
         " ・ 欠損処理=" + (r.ExcludeIncomplete ? "欠損のある対を除外" : "利用可能データ") + "</p>";
  out += "<h2>分析仕様（Methods記載用）</h2><div class=\"copy\">";
  out += "評定値は指標ごとの尺度下限 L<sub>k</sub> と上限 U<sub>k</sub> を用いて "
         "(score−L<sub>k</sub>)/(U<sub>k</sub>−L<sub>k</sub>) により0–1へ正規化し、"
         "Lunavex One-With-Many（Lunavex Analyzer 1.0.0）で分析した。";
  out += "指標単位では IL（Indicator Level）、MD（Mean Difference）、DH（Dyadic Heterogeneity）、"
         "RC（Reciprocal Correspondence）、対単位では DL、LD、CD、PD、行列全体では OL、OLD、OD、GDI "
         "を算出した。";
  out += "</div>";
  if (r.Overall) {
    out += "<h2>結果記述（Results記載用）</h2><div class=\"copy\">";
    out += "全体水準は OL=" + fmtN(r.Overall->OL) + "、水準散布は OLD=" + fmtN(r.Overall->OLD) +
           "、X–Y間の全体乖離は OD=" + fmtN(r.Overall->OD) + "、総合乖離指標は GDI=" +
           fmtN(r.Overall->GDI) + " であった。";
    out += "</div>";
  }
  out += "<h2>指標別結果</h2><table><tr><th>指標</th><th>有効n</th><th>IL</th><th>MD</th>"
         "<th>DH</th><th>RC</th><th>記述目安</th><th>検定</th></tr>";
  // Bounded by both K and Per's size, so a shorter Per cannot be over-read.
  for (int j = 0; j < d.K && j < static_cast<int>(r.Per.size()); ++j) {
    const PerStat& p = r.Per[j];
    // The guide column joins the verbal tags of IL, MD and DH. The RC tag is appended only when RC
    // exists.
    std::string guide = "IL " + levelTag(p.IL) + " / MD " + diffTag(p.MD) + " / DH " +
                        discrepancyTag(p.DH);
    if (p.RC) guide += " / RC " + corrTag(*p.RC);
    out += "<tr>" + td(esc(d.Indicators[j])) + td(std::to_string(p.N)) + td(fmtN(p.IL)) +
           td(fmtN(p.MD)) + td(fmtN(p.DH)) + td(rcText(p.RC)) + td(esc(guide)) + td("—") +
           "</tr>";
  }
  out += "</table><h2>対別結果</h2><table><tr><th>対</th><th>DL</th><th>LD</th><th>CD</th>"
         "<th>PD</th><th>位置づけ</th></tr>";
  out += dyadRows(r);
  out += "</table><h2>再現情報</h2>" + reproducibilityBox(d, r);
  out += citationHTML(Mode::OneWithMany);
  out += paperFoot();
  return out;
}

// Same section order as the Japanese paper, but the indicator table has no guide column, and its
// last column is always a dash.
std::string owmPaperReportEnglishHTML(std::string_view title, const Data& d, const Result& r) {
  std::string out = paperHeadEnglish(title, kMethodLabel);
  out += "<p class=\"meta\">n=" + std::to_string(r.Dyads.size()) + " · k=" + std::to_string(d.K) +
         " · missing-data rule=" +
         (r.ExcludeIncomplete ? "complete dyads only" : "available-data analysis") + "</p>";
  out += "<h2>Analysis specification (Methods-ready)</h2><div class=\"copy\">";
  out += "Ratings were normalized to 0–1 within each indicator using "
         "(score−L<sub>k</sub>)/(U<sub>k</sub>−L<sub>k</sub>) and analyzed with Lunavex "
         "One-With-Many (Lunavex Analyzer 1.0.0). ";
  out += "Indicator-level indices were IL (Indicator Level), MD (Mean Difference), DH (Dyadic "
         "Heterogeneity), and RC (Reciprocal Correspondence); dyad-level indices were DL, LD, "
         "CD, and PD; whole-matrix indices were OL, OLD, OD, and GDI.";
  out += "</div>";
  if (r.Overall) {
    out += "<h2>Results-ready summary</h2><div class=\"copy\">";
    out += "Overall level was OL=" + fmtN(r.Overall->OL) + ", level dispersion OLD=" +
           fmtN(r.Overall->OLD) + ", focal-partner discrepancy OD=" + fmtN(r.Overall->OD) +
           ", and global discrepancy GDI=" + fmtN(r.Overall->GDI) + ".";
    out += "</div>";
  }
  out += "<h2>Indicator-level results</h2><table><tr><th>Indicator</th><th>Valid n</th>"
         "<th>IL</th><th>MD</th><th>DH</th><th>RC</th><th>Permutation</th></tr>";
  for (int j = 0; j < d.K && j < static_cast<int>(r.Per.size()); ++j) {
    const PerStat& p = r.Per[j];
    out += "<tr>" + td(esc(d.Indicators[j])) + td(std::to_string(p.N)) + td(fmtN(p.IL)) +
           td(fmtN(p.MD)) + td(fmtN(p.DH)) + td(rcText(p.RC)) + td("—") + "</tr>";
  }
  out += "</table><h2>Dyad-level results</h2><table><tr><th>Dyad</th><th>DL</th><th>LD</th>"
         "<th>CD</th><th>PD</th><th>Permutation percentile</th></tr>";
  out += dyadRows(r);
  out += "</table><h2>Reproducibility</h2>" + reproducibilityBox(d, r);
  out += citationHTML(Mode::OneWithMany);
  out += paperFootEnglish();
  return out;
}

Status writeOWMPaperReport(const std::string& path, std::string_view title, const Data& d,
                           const Result& r) {
  // Every locale other than "ja", including an empty one, gets the English paper.
  if (localeID() != "ja") return writeOWMPaperReportEnglish(path, title, d, r);
  return writeFileAtomic(path, owmPaperReportHTML(title, d, r), 0644);
}

Status writeOWMPaperReportEnglish(const std::string& path, std::string_view title,
                                  const Data& d, const Result& r) {
  return writeFileAtomic(path, owmPaperReportEnglishHTML(title, d, r), 0644);
}

}  // namespace lx::owm
