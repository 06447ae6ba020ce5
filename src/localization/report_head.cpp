/*
 * Builds the shared HTML pieces of a methods report: the opening with an inline style sheet and a
 * meta line, a citation section listing the mode's references, and a closing interpretation note.
 * The language is chosen on each call from the current locale, Japanese only under "ja", so output
 * follows any locale change made between calls. paperHead leaves the body open and paperFoot or
 * paperFootEnglish closes it, so a report is assembled as head, sections, foot in that order.
 * citationHTML is derived from citationText, turning its LF-separated lines into escaped lines
 * joined by <br>.
 */
#include "localization/report_head.h"

#include <vector>

#include "localization/format.h"

namespace lx {

namespace {

constexpr const char* kAppName = "Lunavex Analyzer";
constexpr const char* kVersion = "1.0.0";

// The one style sheet of every methods report; only the body font differs by language.
std::string paperStyle(bool japanese) {
  std::string css;
  css += japanese ? "body{font-family:\"Yu Gothic\",\"Noto Sans JP\",sans-serif;"
                  : "body{font-family:\"Segoe UI\",\"Noto Sans\",sans-serif;";
  // The print rules drop the page padding and width limit and avoid breaking pages right after a
  // heading or inside a table row.
  css +=
      "color:#17212b;margin:0;padding:32px 40px 60px;line-height:1.65;max-width:1200px}"
      "h1{font-size:22px;margin:0}"
      "h2{font-size:16px;margin-top:30px;border-bottom:2px solid #d9e1e8;padding-bottom:5px}"
      "h3{font-size:14px;margin-top:22px}"
      ".meta,.note{color:#5b6d7d;font-size:12px}"
      ".box{background:#f7f9fb;border:1px solid #d9e1e8;border-radius:8px;padding:12px 16px}"
      "table{border-collapse:collapse;width:100%;font-size:12px;"
      "font-variant-numeric:tabular-nums;margin:8px 0 18px}"
      "th,td{border:1px solid #d9e1e8;padding:5px 7px;text-align:right}"
      "th{background:#eef3f7}"
      "th:first-child,td:first-child{text-align:left}"
      ".mono{font-family:Consolas,monospace}"
      ".copy{border-left:4px solid #4a90e2;padding:8px 12px;background:#f8fbff}"
      ".warn{color:#a33}"
      ".good{color:#237a3b}"
      "@media print{body{padding:16px;max-width:none}h2{page-break-after:avoid;"
      "break-after:avoid}table{page-break-inside:auto}tr{page-break-inside:avoid;"
      "break-inside:avoid}}";
  return css;
}

std::string head(std::string_view title, std::string_view methodLabel, bool japanese) {
  // The lang attribute and the title suffix follow the same language flag as the style sheet.
  std::string h = "<!doctype html><html lang=\"";
  h += japanese ? "ja" : "en";
  h += "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
       "content=\"width=device-width,initial-scale=1\"><title>";
  // The title is escaped twice over: once for the title element and once for the h1.
  h += esc(title);
  h += japanese ? " — 詳細レポート</title><style>" : " — Detailed report</title><style>";
  h += paperStyle(japanese);
  h += "</style></head><body><h1>";
  h += esc(title);
  h += "</h1><div class=\"meta\">";
  h += esc(kAppName);
  h += " ";
  h += esc(kVersion);
  // The meta line reads application name, version, a separator, then the method label, each part
  // escaped.
  h += japanese ? " ・ " : " · ";
  h += esc(methodLabel);
  h += "</div>";
  return h;
}

// Key references in author–year form. Works whose bibliographic details could not
// be confirmed are described by kind and year only, never with guessed details.
const char* const kCronbachGleser =
    "Cronbach, L. J., & Gleser, G. C. (1953). Assessing similarity between profiles. "
    "Psychological Bulletin, 50, 456–473.";
const char* const kKennyKashyCook =
    "Kenny, D. A., Kashy, D. A., & Cook, W. L. (2006). Dyadic data analysis. Guilford Press.";
const char* const kEdwards =
    "Edwards, J. R. (1994). The study of congruence in organizational behavior research: "
    "Critique and a proposed alternative. Organizational Behavior and Human Decision "
    "Processes, 58, 51–100.";
const char* const kEdgingtonOnghena =
    "Edgington, E. S., & Onghena, P. (2007). Randomization tests (4th ed.). "
    "Chapman & Hall/CRC.";
const char* const kWarnerKennyStoto =
    "Warner, R. M., Kenny, D. A., & Stoto, M. (1979). A new round robin analysis of "
    "variance for social interaction data. Journal of Personality and Social Psychology, "
    "37, 1742–1757.";
const char* const kClassicOrigin =
    "[Journal article introducing the mutual-rating method, in Japanese]. (2004).";
const char* const kClassicSchool =
    "[University bulletin article on the sociometric structure of school classes, "
    "in Japanese]. (2009).";
const char* const kBorgGroenen =
    "Borg, I., & Groenen, P. J. F. (2005). Modern multidimensional scaling: Theory and "
    "applications (2nd ed.). Springer.";
const char* const kWard =
    "Ward, J. H., Jr. (1963). Hierarchical grouping to optimize an objective function. "
    "Journal of the American Statistical Association, 58, 236–244.";

// Classic lists four references and Round-Robin three; One-with-Many, and any mode value outside
// this switch, falls through to the closing list of four.
std::vector<const char*> referencesOf(Mode mode) {
  switch (mode) {
    case Mode::Classic:
      return {kClassicOrigin, kClassicSchool, kBorgGroenen, kWard};
    case Mode::RoundRobin:
      return {kWarnerKennyStoto, kKennyKashyCook, kCronbachGleser};
    case Mode::OneWithMany:
      break;
  }
  return {kCronbachGleser, kKennyKashyCook, kEdwards, kEdgingtonOnghena};
}

// Reads the current locale on every call instead of caching it.
bool isJapanese() { return localeID() == "ja"; }

// Returns an empty string for empty or all-whitespace input.
std::string trimSpace(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

std::string paperHeadEnglish(std::string_view title, std::string_view methodLabel) {
  return head(title, methodLabel, false);
}

std::string paperHead(std::string_view title, std::string_view methodLabel) {
  if (!isJapanese()) return paperHeadEnglish(title, methodLabel);
  return head(title, methodLabel, true);
}

std::string citationText(Mode mode) {
  // The citation text has three parts: the software mention, the advice line, then after a blank
  // line a heading and one "- " line per reference.
  const bool ja = isJapanese();
  std::string t;
  t += ja ? "ソフトウェア記載例: Lunavex Analyzer version 1.0.0（Windows 日本語版）を用いて分析した。"
          : "Methods example: Analyses were performed with Lunavex Analyzer version 1.0.0 "
            "(Windows multilingual edition).";
  t += "\n";
  t += ja ? "※ 正式なソフトウェア書誌情報を新たに仮定せず、論文では分析モードに対応する方法論原典も併記してください。"
          : "Do not invent a formal software citation; cite the primary methodological "
            "references for the analysis mode as well.";
  t += "\n\n";
  t += ja ? "主要参考文献" : "Key references";
  t += "\n";
  for (const char* ref : referencesOf(mode)) {
    t += "- ";
    t += ref;
    t += "\n";
  }
  return t;
}

std::string citationHTML(Mode mode) {
  // Trimming drops the final LF, so the last reference line is not followed by an empty line.
  const std::string text = trimSpace(citationText(mode));
  std::string h = "<h2>";
  h += esc(isJapanese() ? "引用・再現情報" : "Citation and reproducibility");
  h += "</h2><div class=\"box\">";
  size_t start = 0;
  // Each line, empty or not, is followed by <br>; the blank line of the citation text therefore
  // yields a bare <br> as spacing. Example: "a\n\nb" gives "a<br><br>b<br>".
  for (;;) {
    size_t nl = text.find('\n', start);
    std::string_view line = std::string_view(text).substr(
        start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty()) h += esc(line);
    h += "<br>";
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  h += "</div>";
  return h;
}

std::string paperFoot() {
  // Any locale other than "ja" gets the English note.
  if (!isJapanese()) return paperFootEnglish();
  return "<h2>解釈上の注意</h2><div class=\"note\">画面の ○ / △ / ▲、↑ / ↓ "
         "は0–1正規化尺度上の記述的目安であり、外部規準値・臨床的カットオフ・統計的有意差を意味しません。"
         "有意性を示す * / ** は、並べ替え検定を実行した場合に限り表示されます。"
         "因果関係は本分析だけから推論できません。</div></body></html>";
}

std::string paperFootEnglish() {
  return "<h2>Interpretation note</h2><div class=\"note\">The ○ / △ / ▲ and ↑ / ↓ symbols "
         "shown in the application are descriptive guides on the normalized 0–1 scale. They "
         "are not external norms, clinical cutoffs, or tests of statistical significance. * / "
         "** indicate significance only when a permutation test has actually been run. Causal "
         "conclusions cannot be drawn from this analysis alone.</div></body></html>";
}

}  // namespace lx
