// The plain-text result report of a One-With-Many analysis: Japanese under the
// locale "ja", English otherwise. Lines end in CR LF; table cells are separated
// by one TAB. Every number goes through the shared formatters.
#include <cmath>
#include <string>
#include <vector>

#include "localization/format.h"
#include "localization/locale.h"
#include "owm/owm.h"

namespace lx::owm {

namespace {

// The line end for rows and single-line appends; most literal headings embed the same CR LF
// directly.
constexpr const char* kCRLF = "\r\n";

// The separator goes only between parts, so an empty list gives an empty string and a single part
// comes back unchanged.
std::string joined(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (size_t t = 0; t < parts.size(); ++t) {
    if (t) out += sep;
    out += parts[t];
  }
  return out;
}

// The writer captures `out` by reference, so `out` must outlive every call. Each call appends one
// line of TAB-separated cells.
RowWriter rowWriterFor(std::string& out) {
  return [&out](const std::vector<std::string>& cells) {
    out += joined(cells, "\t");
    out += kCRLF;
  };
}

// An indicator without RC shows an em dash instead of a number.
std::string rcText(const PerStat& p) { return p.RC ? fmtN(*p.RC) : "—"; }

// "n = 5    k = 3" followed by the scale part, without a line end.
std::string headerCounts(const Data& d, const std::string& uniformFmtL,
                         const std::string& uniformFmtU, const std::string& perIndicator) {
  std::string out = "n = " + std::to_string(d.N) + "    k = " + std::to_string(d.K);
  // The shared L and U are printed only when every indicator uses the same bounds and at least one
  // indicator exists. Otherwise the per-indicator note is appended.
  if (d.uniformScale() && !d.ScaleMin.empty() && !d.ScaleMax.empty())
    out += uniformFmtL + fmtU(d.ScaleMin[0]) + uniformFmtU + fmtU(d.ScaleMax[0]);
  else
    out += perIndicator;
  return out;
}

// Rows follow r.Per and read the indicator name by the same index, so r.Per must not be longer
// than d.Indicators.
void indicatorRows(const RowWriter& row, const Data& d, const Result& r) {
  for (size_t j = 0; j < r.Per.size(); ++j) {
    const PerStat& p = r.Per[j];
    row({d.Indicators[j], std::to_string(p.N), fmtN(p.IL), fmtN(p.MD), fmtN(p.DH), rcText(p)});
  }
}

void dyadRows(const RowWriter& row, const Result& r) {
  for (const DyadStat& s : r.Dyads)
    row({s.Member, fmtN(s.DL), fmtN(s.LD), fmtN(s.CD), fmtN(s.PD)});
}

void rawRows(const RowWriter& row, const Data& d, const Result& r) {
  for (size_t j = 0; j < r.Per.size(); ++j) {
    const PerStat& p = r.Per[j];
    row({d.Indicators[j], fmtU(d.ScaleMin[j]), fmtU(d.ScaleMax[j]), fmtN(p.RawX), fmtN(p.RawY),
         fmtN(p.RawIM), fmtN(p.RawDH)});
  }
}

}  // namespace

// The bands are half-open: exactly 0.5 falls in the middle band and 0.7 in the top one.
std::string levelBand(double ol) {
  if (ol < 0.5) return "低い";
  if (ol < 0.7) return "中程度";
  return "高い";
}

// The limits 0.1 and 0.25 match the OLD guideline printed in the interpretation section.
std::string spreadBand(double old) {
  if (old < 0.1) return "小さい";
  if (old < 0.25) return "中程度";
  return "大きい";
}

// The limits 0.05 and 0.125 match the CD, PD and OD guideline printed in the interpretation
// section.
std::string discrepancyBand(double od) {
  if (od < 0.05) return "小さい";
  if (od < 0.125) return "中程度";
  return "大きい";
}

// The limits are 0.15 and 0.25, and only values below 0.15 get the first band.
std::string gdiBand(double gdi) {
  if (gdi < 0.15) return "良好";
  if (gdi < 0.25) return "やや隔たりあり";
  return "改善の余地大";
}

// Writes nothing without an overall result, so the whole summary block, its highlights and its
// closing heading disappear together.
void writeSummary(std::string& out, const RowWriter& row, const Data& d, const Result& r) {
  if (!r.Overall) return;
  const OverallStat& o = *r.Overall;
  out += "【概要】\r\n";
  row({"全体の高さ", "OL " + fmtN(o.OL), levelBand(o.OL)});
  row({"高さのばらつき", "OLD " + fmtN(o.OLD), spreadBand(o.OLD)});
  row({d.pairLabel() + "のズレ", "OD " + fmtN(o.OD), discrepancyBand(o.OD)});
  row({"総合乖離", "GDI " + fmtN(o.GDI), gdiBand(o.GDI)});

  out += "\r\n注目すべき指標\r\n";
  if (!r.Per.empty()) {
    // Strict comparisons keep the earliest indicator on ties.
    size_t low = 0, wide = 0;
    for (size_t j = 1; j < r.Per.size(); ++j) {
      if (r.Per[j].IL < r.Per[low].IL) low = j;
      if (std::fabs(r.Per[j].MD) > std::fabs(r.Per[wide].MD)) wide = j;
    }
    row({"　最も低い", d.Indicators[low], "IL " + fmtN(r.Per[low].IL)});
    // The sign of MD picks which side is named as higher: a negative value names the Y side, and
    // zero or a positive value names the X side.
    const double md = r.Per[wide].MD;
    const std::string side = md < 0 ? d.yLabel() : d.xLabel();
    row({"　最も差が大きい", d.Indicators[wide], "MD " + fmtN(md) + "（" + side + "が高い）"});
  }

  // Dyad highlights need at least one dyad and more than one indicator. With K = 1, CD is always
  // 0, so every dyad with |LD| ≥ 0.05 would be listed as shifted.
  if (!r.Dyads.empty() && d.K > 1) {
    out += "\r\n注目すべき対\r\n";
    // Strict comparisons here too, so ties keep the earliest dyad.
    size_t low = 0, far = 0;
    for (size_t t = 1; t < r.Dyads.size(); ++t) {
      if (r.Dyads[t].DL < r.Dyads[low].DL) low = t;
      if (r.Dyads[t].PD > r.Dyads[far].PD) far = t;
    }
    row({"　水準が最も低い", r.Dyads[low].Member, "DL " + fmtN(r.Dyads[low].DL)});
    row({"　ズレが最も大きい", r.Dyads[far].Member, "PD " + fmtN(r.Dyads[far].PD)});
    std::vector<std::string> hidden, shifted;
    for (const DyadStat& s : r.Dyads) {
      // A dyad is hidden when the levels agree (|LD| < 0.05) but the configuration differs (CD ≥
      // 0.125). It is shifted when the configuration agrees (CD < 0.02) but the levels differ. LD
      // = 0.01 with CD = 0.2 is hidden, and LD = −0.1 with CD = 0.01 is shifted; no dyad can be
      // both.
      if (std::fabs(s.LD) < 0.05 && s.CD >= 0.125) hidden.push_back(s.Member);
      if (s.CD < 0.02 && std::fabs(s.LD) >= 0.05) shifted.push_back(s.Member);
    }
    if (!hidden.empty())
      row({"　高さは一致するが中身が違う", joined(hidden, "、"), "平均値差では見えないズレ"});
    if (!shifted.empty())
      row({"　構成は同じで高さだけ違う", joined(shifted, "、"), "片側が一貫して高い"});
  }
  out += "\r\n以下、詳細\r\n\r\n";
}

// Any locale other than "ja" gets the English text. That text is shorter: it has no band words, no
// highlights and no notes about missing cells or incomplete dyads.
std::string resultText(const Data& d, const Result& r) {
  if (localeID() != "ja") return resultTextEnglish(d, r);

  std::string out;
  const RowWriter row = rowWriterFor(out);
  // The labels are resolved once through the fallbacks of xLabel and yLabel, so blank labels still
  // print.
  const std::string xl = d.xLabel(), yl = d.yLabel();

  out += "Lunavex Analyzer — LX-OWM 分析結果\r\n";
  out += headerCounts(d, "    尺度の下限 L = ", " / 上限 U = ", "    尺度は指標ごとに指定（下表参照）");
  out += kCRLF;
  out += "全指標は (得点−Lk)/(Uk−Lk) により0〜1に正規化して算出\r\n";
  if (r.ExcludeIncomplete) {
    // Only reachable through the exclusion option, which the page does not offer.
    out += "欠損値処理: 欠損のある対を除外";
    if (!r.Excluded.empty())
      out += "（除外 " + std::to_string(r.Excluded.size()) + "対: " + joined(r.Excluded, "、") + "）";
    out += kCRLF;
  } else if (r.HasMissing) {
    out += "欠損値処理: 使えるデータをすべて使用（ブロックごとに対象が異なります）\r\n";
  }
  out += kCRLF;

  writeSummary(out, row, d, r);

  out += "【❶ 指標ごとの評価（N対をまとめる）】\r\n";
  row({"指標", "有効n", "IL", "MD", "DH", "RC"});
  indicatorRows(row, d, r);

  out += "\r\n【❷ 対ごとの評価（K指標をまとめる）】\r\n";
  row({"対", "DL", "LD", "CD", "PD"});
  dyadRows(row, r);
  // CompleteN below N means some dyads lack an indicator and are missing from the table above.
  // With 8 of 10 dyads complete, the note shows 8／10.
  if (r.CompleteN < d.N)
    out += "※ K指標すべてが揃った対のみ表示（" + std::to_string(r.CompleteN) + "／" +
           std::to_string(d.N) + "対）\r\n";
  if (d.K == 1)
    out += "※ k=1では構成差を表す次元が存在しないため、CDは常に0となり、PD=|LD|となります。\r\n";

  out += "\r\n【❸ 行列全体の評価（N対×K指標をまとめる）】\r\n";
  if (r.Overall) {
    const OverallStat& o = *r.Overall;
    row({"OL", fmtN(o.OL)});
    row({"OLD", fmtN(o.OLD)});
    row({"OD", fmtN(o.OD)});
    // Widened before multiplying so the cell total cannot overflow int.
    const long long total = static_cast<long long>(d.N) * d.K;
    if (o.Cells < total)
      out += "※ " + xl + "・" + yl + "がともに入力されたセルのみ集計（" +
             std::to_string(o.Cells) + "／" + std::to_string(total) + "セル）\r\n";
    // The averages of IL and DL match OL only when every cell is present or incomplete dyads are
    // excluded. Otherwise each block averages over a different set of cells.
    if (r.HasMissing && !r.ExcludeIncomplete) {
      out += "※ 欠損があるため、平均IL・平均DL と OL は一致しません。\r\n";
      out += "　 ❶は指標ごと、❷は対ごと、❸は全セルと集計単位が異なるためです。\r\n";
      out += "　 一致させたい場合は「欠損のある対を除外」を有効にしてください。\r\n";
    }
    out += "\r\n【❹ 総合評価】\r\n";
    row({"GDI", fmtN(o.GDI)});
  } else {
    // Without an overall result, the third and fourth headings still appear, each followed by a
    // no-data line, so the section numbering stays complete.
    out += "有効なデータがありません\r\n\r\n【❹ 総合評価】\r\n有効なデータがありません\r\n";
  }

  out += "\r\n【補助統計（原尺度に換算）】\r\n";
  row({"指標", "L", "U", xl + "平均", yl + "平均", "指標平均", "対間SD"});
  rawRows(row, d, r);

  out += "\r\n【凡例】\r\n";
  row({"IL", "指標水準（0〜1）：" + xl + "と" + yl + "を合わせた認知水準［指標の高さ］"});
  row({"MD", "平均値差（−1〜1）：" + xl + "平均 − " + yl + "平均。正なら" + xl +
                 "が高い［平均的なズレ］"});
  row({"DH", "対間異質性（0〜1）：認識差が対によってどれだけバラつくか［ズレのバラつき］"});
  row({"RC", "相互対応性（−1〜1）：" + xl + "→" + yl + " と " + yl + "→" + xl +
                 " の対応の強さ［相互評価の相関］"});
  row({"DL", "対水準（0〜1）：その対のK指標にわたる認知水準［対の高さ］"});
  row({"LD", "水準差（−1〜1）：K指標の平均的な高さの、" + xl + "と" + yl + "の差［高さのズレ］"});
  row({"CD", "構成差（0〜1）：高さの違いを除いた、得点の並び方の違い［中身のズレ］"});
  row({"PD", "プロフィール差（0〜1）：PD²=LD²+CD²［全体のズレ］"});
  row({"OL", "全体水準（0〜1）：全対・全指標の認知水準［全体の高さ］"});
  row({"OLD", "全体水準散布（0〜1）：水準の散らばり。理論最大0.5で規格化［高さのばらつき］"});
  row({"OD", "全体乖離（0〜1）：全対・全指標を通じた認識の食い違い［全体のズレ］"});
  row({"GDI", "総合乖離指標（0〜1）：最良かつ完全一致の状態からの隔たり。0に近いほど良好"});

  out += "\r\n【解釈の目安】\r\n";
  row({"IL・DL・OL", "高いほど良好"});
  row({"LD", "±0.05程度まで=ほぼ同じ高さ／±0.125程度=やや差／±0.25以上=明確な高さの違い"});
  row({"CD・PD・OD", "0.05未満=小／0.05〜0.125=中／0.125以上=大"});
  row({"OLD", "0.10未満=小／0.10〜0.25=中／0.25以上=大"});
  row({"GDI", "0に近いほど良好。0.25前後から改善の余地が大きくなる"});
  row({"RC", "正で大きいほど相互評価が対応している"});
  out += "※ CD・PD・ODおよびLDの目安は、5件法での旧目安を (U−L)=4 で換算した値です。\r\n";
  out += "　 OLDは正規化標準偏差をさらに理論最大値0.5で規格化しているため、対応する目安も2倍しています。\r\n";
  return out;
}

// The English report lists Excluded whenever it is non-empty, regardless of ExcludeIncomplete.
// Without an overall result it leaves out the summary and whole-matrix sections entirely.
std::string resultTextEnglish(const Data& d, const Result& r) {
  std::string out;
  const RowWriter row = rowWriterFor(out);

  out += "Lunavex Analyzer — LX-OWM analysis results\r\n";
  out += headerCounts(d, "    scale L = ", " / U = ", "    indicator-specific scales");
  out += "\r\nAll indicators are normalized to 0–1 as (score-Lk)/(Uk-Lk).\r\n";
  if (r.ExcludeIncomplete)
    out += "Missing-data rule: dyads with missing values excluded.\r\n";
  else if (r.HasMissing)
    out += "Missing-data rule: use all available data; valid n may differ by block.\r\n";
  if (!r.Excluded.empty())
    out += "Excluded dyads (" + std::to_string(r.Excluded.size()) +
           "): " + joined(r.Excluded, ", ") + "\r\n";

  if (r.Overall) {
    const OverallStat& o = *r.Overall;
    out += "\r\n[Summary]\r\n";
    row({"Overall level", "OL " + fmtN(o.OL)});
    row({"Level dispersion", "OLD " + fmtN(o.OLD)});
    row({"Overall discrepancy", "OD " + fmtN(o.OD)});
    row({"Global discrepancy", "GDI " + fmtN(o.GDI)});
  }

  out += "\r\n[1 Indicator-level results]\r\n";
  row({"Indicator", "Valid n", "IL", "MD", "DH", "RC"});
  indicatorRows(row, d, r);

  out += "\r\n[2 Dyad-level results]\r\n";
  row({"Dyad", "DL", "LD", "CD", "PD"});
  dyadRows(row, r);
  // Only the k = 1 note has an English counterpart; the complete-dyads and cell-count notes exist
  // only in the Japanese text.
  if (d.K == 1) out += "Note: with k=1, CD is identically 0 and PD=|LD|.\r\n";

  if (r.Overall) {
    const OverallStat& o = *r.Overall;
    out += "\r\n[3 Whole-matrix results]\r\n";
    row({"OL", fmtN(o.OL)});
    row({"OLD", fmtN(o.OLD)});
    row({"OD", fmtN(o.OD)});
    out += "\r\n[4 Global result]\r\n";
    row({"GDI", fmtN(o.GDI)});
  }

  out += "\r\n[Raw-scale supplementary statistics]\r\n";
  // These header columns must match the seven cells that rawRows writes per indicator.
  row({"Indicator", "L", "U", d.xLabel() + " mean", d.yLabel() + " mean", "Indicator mean",
       "Between-dyad SD"});
  rawRows(row, d, r);

  out += "\r\n[Legend]\r\n";
  row({"IL", "Indicator Level"});
  row({"MD", "Mean Difference"});
  row({"DH", "Dyadic Heterogeneity"});
  row({"RC", "Reciprocal Correspondence"});
  row({"DL", "Dyadic Level"});
  row({"LD", "Level Difference"});
  row({"CD", "Configurational Difference"});
  row({"PD", "Profile Difference; PD^2=LD^2+CD^2"});
  row({"OL", "Overall Level"});
  row({"OLD", "Overall Level Dispersion"});
  row({"OD", "Overall Discrepancy"});
  row({"GDI", "Global Discrepancy Index; closer to 0 is closer to the ideal state"});
  return out;
}

}  // namespace lx::owm
