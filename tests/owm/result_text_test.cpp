// The One-With-Many result text: the whole text in both languages for a small
// data set with one missing rating (numbers worked out by hand), then the parts
// that depend on the data's shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "owm/owm.h"
#include "owm_fixtures.h"

namespace {

using lx::owm::analyzeWith;
using lx::owm::Data;
using lx::owm::resultText;
using owmtest::LocaleScope;
using owmtest::makeData;
using owmtest::NA;

// Every line, including the last, ends in CRLF, so the expected texts compare whole against
// resultText output.
std::string lines(const std::vector<std::string>& ls) {
  std::string out;
  for (const auto& l : ls) out += l + "\r\n";
  return out;
}

// Substring test used for the parts of the text that depend on the data's shape.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// With false passed to analyzeWith, the texts report the use-all-available-data rule.
std::string textOf(const Data& d) { return resultText(d, analyzeWith(d, false)); }

// sampleMissing, by hand (norms are quarters):
//   Trust   N 4: x (1 .5 .75 .25), y (.75 .5 .25 0): IL .5, MD .25, DH sqrt(.03125),
//           RC .0625/.078125 = .8, raw means 3.5 and 2.5, raw DH 4 DH = .7071
//   Clarity N 3: IL 13/24, MD -1/12, DH sqrt(2)/12, RC .9820, raw 3, 10/3
//   Dyads Ann (.6875 .125 .125 .1768), Bob (.3125 -.125 .125 .1768), Cy (.75 .25 .25 .3536)
//   Matrix 7 cells: OL 3.625/7 = .5179, OLD .6186, OD sqrt(.4375/7) = .25,
//           GDI sqrt(.34375) = .5863
const std::vector<std::string> kTables = {
    "Trust\t4\t0.5000\t0.2500\t0.1768\t0.8000",
    "Clarity\t3\t0.5417\t-0.0833\t0.1179\t0.9820",
};
// Only Ann, Bob and Cy appear: Dan lacks a rating, so he is left out of the dyad table.
const std::vector<std::string> kDyads = {
    "Ann\t0.6875\t0.1250\t0.1250\t0.1768",
    "Bob\t0.3125\t-0.1250\t0.1250\t0.1768",
    "Cy\t0.7500\t0.2500\t0.2500\t0.3536",
};
// Raw-scale SD is the normalized DH times U−L = 4: 4 × 0.1768 = 0.7071. The indicator mean is the
// mean of the two side means, (3.5 + 2.5)/2 = 3.0.
const std::vector<std::string> kRaw = {
    "Trust\t1\t5\t3.5000\t2.5000\t3.0000\t0.7071",
    "Clarity\t1\t5\t3.0000\t3.3333\t3.1667\t0.4714",
};

// The Japanese text adds verdict words and notable items. Trust has the lowest IL (0.5 < 0.5417)
// and the largest |MD| (0.25 > 0.0833), and its MD is positive, so the Leader side is named. Bob
// has the lowest DL and Cy the largest PD.
TEST(OwmResultText, JapaneseGolden) {
  LocaleScope ja("ja");
  std::vector<std::string> want = {
      "Lunavex Analyzer — LX-OWM 分析結果",
      "n = 4    k = 2    尺度の下限 L = 1 / 上限 U = 5",
      "全指標は (得点−Lk)/(Uk−Lk) により0〜1に正規化して算出",
      "欠損値処理: 使えるデータをすべて使用（ブロックごとに対象が異なります）",
      "",
      "【概要】",
      "全体の高さ\tOL 0.5179\t中程度",
      "高さのばらつき\tOLD 0.6186\t大きい",
      "Leader―Teamのズレ\tOD 0.2500\t大きい",
      "総合乖離\tGDI 0.5863\t改善の余地大",
      "",
      "注目すべき指標",
      "　最も低い\tTrust\tIL 0.5000",
      "　最も差が大きい\tTrust\tMD 0.2500（Leaderが高い）",
      "",
      "注目すべき対",
      "　水準が最も低い\tBob\tDL 0.3125",
      "　ズレが最も大きい\tCy\tPD 0.3536",
      "",
      "以下、詳細",
      "",
      "【❶ 指標ごとの評価（N対をまとめる）】",
      "指標\t有効n\tIL\tMD\tDH\tRC",
      kTables[0],
      kTables[1],
      "",
      "【❷ 対ごとの評価（K指標をまとめる）】",
      "対\tDL\tLD\tCD\tPD",
      kDyads[0],
      kDyads[1],
      kDyads[2],
      "※ K指標すべてが揃った対のみ表示（3／4対）",
      "",
      "【❸ 行列全体の評価（N対×K指標をまとめる）】",
      "OL\t0.5179",
      "OLD\t0.6186",
      "OD\t0.2500",
      "※ Leader・Teamがともに入力されたセルのみ集計（7／8セル）",
      "※ 欠損があるため、平均IL・平均DL と OL は一致しません。",
      "　 ❶は指標ごと、❷は対ごと、❸は全セルと集計単位が異なるためです。",
      "　 一致させたい場合は「欠損のある対を除外」を有効にしてください。",
      "",
      "【❹ 総合評価】",
      "GDI\t0.5863",
      "",
      "【補助統計（原尺度に換算）】",
      "指標\tL\tU\tLeader平均\tTeam平均\t指標平均\t対間SD",
      kRaw[0],
      kRaw[1],
      "",
      "【凡例】",
      "IL\t指標水準（0〜1）：LeaderとTeamを合わせた認知水準［指標の高さ］",
      "MD\t平均値差（−1〜1）：Leader平均 − Team平均。正ならLeaderが高い［平均的なズレ］",
      "DH\t対間異質性（0〜1）：認識差が対によってどれだけバラつくか［ズレのバラつき］",
      "RC\t相互対応性（−1〜1）：Leader→Team と Team→Leader の対応の強さ［相互評価の相関］",
      "DL\t対水準（0〜1）：その対のK指標にわたる認知水準［対の高さ］",
      "LD\t水準差（−1〜1）：K指標の平均的な高さの、LeaderとTeamの差［高さのズレ］",
      "CD\t構成差（0〜1）：高さの違いを除いた、得点の並び方の違い［中身のズレ］",
      "PD\tプロフィール差（0〜1）：PD²=LD²+CD²［全体のズレ］",
      "OL\t全体水準（0〜1）：全対・全指標の認知水準［全体の高さ］",
      "OLD\t全体水準散布（0〜1）：水準の散らばり。理論最大0.5で規格化［高さのばらつき］",
      "OD\t全体乖離（0〜1）：全対・全指標を通じた認識の食い違い［全体のズレ］",
      "GDI\t総合乖離指標（0〜1）：最良かつ完全一致の状態からの隔たり。0に近いほど良好",
      "",
      "【解釈の目安】",
      "IL・DL・OL\t高いほど良好",
      "LD\t±0.05程度まで=ほぼ同じ高さ／±0.125程度=やや差／±0.25以上=明確な高さの違い",
      "CD・PD・OD\t0.05未満=小／0.05〜0.125=中／0.125以上=大",
      "OLD\t0.10未満=小／0.10〜0.25=中／0.25以上=大",
      "GDI\t0に近いほど良好。0.25前後から改善の余地が大きくなる",
      "RC\t正で大きいほど相互評価が対応している",
      "※ CD・PD・ODおよびLDの目安は、5件法での旧目安を (U−L)=4 で換算した値です。",
      "　 OLDは正規化標準偏差をさらに理論最大値0.5で規格化しているため、対応する目安も2倍しています。",
  };
  // sampleMissing uses Leader and Team as its labels, and they appear in the headings and notes.
  EXPECT_EQ(textOf(owmtest::sampleMissing()), lines(want));
}

// The English text has no verdict words, notable items, per-block missing notes or guide section,
// but it does list the dyads left out.
TEST(OwmResultText, EnglishGolden) {
  std::vector<std::string> want = {
      "Lunavex Analyzer — LX-OWM analysis results",
      "n = 4    k = 2    scale L = 1 / U = 5",
      "All indicators are normalized to 0–1 as (score-Lk)/(Uk-Lk).",
      "Missing-data rule: use all available data; valid n may differ by block.",
      "Excluded dyads (1): Dan",
      "",
      "[Summary]",
      "Overall level\tOL 0.5179",
      "Level dispersion\tOLD 0.6186",
      "Overall discrepancy\tOD 0.2500",
      "Global discrepancy\tGDI 0.5863",
      "",
      "[1 Indicator-level results]",
      "Indicator\tValid n\tIL\tMD\tDH\tRC",
      kTables[0],
      kTables[1],
      "",
      "[2 Dyad-level results]",
      "Dyad\tDL\tLD\tCD\tPD",
      kDyads[0],
      kDyads[1],
      kDyads[2],
      "",
      "[3 Whole-matrix results]",
      "OL\t0.5179",
      "OLD\t0.6186",
      "OD\t0.2500",
      "",
      "[4 Global result]",
      "GDI\t0.5863",
      "",
      "[Raw-scale supplementary statistics]",
      "Indicator\tL\tU\tLeader mean\tTeam mean\tIndicator mean\tBetween-dyad SD",
      kRaw[0],
      kRaw[1],
      "",
      "[Legend]",
      "IL\tIndicator Level",
      "MD\tMean Difference",
      "DH\tDyadic Heterogeneity",
      "RC\tReciprocal Correspondence",
      "DL\tDyadic Level",
      "LD\tLevel Difference",
      "CD\tConfigurational Difference",
      "PD\tProfile Difference; PD^2=LD^2+CD^2",
      "OL\tOverall Level",
      "OLD\tOverall Level Dispersion",
      "OD\tOverall Discrepancy",
      "GDI\tGlobal Discrepancy Index; closer to 0 is closer to the ideal state",
  };
  EXPECT_EQ(textOf(owmtest::sampleMissing()), lines(want));
  // Any locale other than "ja" falls back to the English text.
  LocaleScope fr("fr");  // every locale but "ja" gets the English text
  EXPECT_EQ(textOf(owmtest::sampleMissing()), lines(want));
}

// With every rating present, each missing-data line disappears, and the dyad table is followed
// directly by the blank line before ❸.
TEST(OwmResultText, NoMissingRatingsNoMissingNotes) {
  const Data d = owmtest::sampleComplete();
  const std::string en = textOf(d);
  EXPECT_FALSE(has(en, "Missing-data rule"));
  EXPECT_FALSE(has(en, "Excluded dyads"));
  LocaleScope ja("ja");
  const std::string jp = textOf(d);
  EXPECT_FALSE(has(jp, "欠損"));
  EXPECT_FALSE(has(jp, "※ K指標すべて"));
  EXPECT_FALSE(has(jp, "セルのみ集計"));
  EXPECT_TRUE(has(jp, "Cy\t0.7500\t0.2500\t0.2500\t0.3536\r\n\r\n【❸"));
}

// n = 5, k = 3, one member missing one rating. Only counts are
// checked: 4 of 5 dyads are complete and 14 of 15 cells are paired.
TEST(OwmResultText, OneMissingRatingOfFifteen) {
  // Member B lacks Y for J: B is excluded from the dyad table, 14 of 15 cells are paired, and J's
  // valid n is 4.
  const Data d = makeData({"A", "B", "C", "D", "E"}, {"I", "J", "K"},
                          {{1, 2, 3}, {2, 3, 4}, {3, 4, 5}, {4, 5, 1}, {5, 1, 2}},
                          {{2, 3, 4}, {3, NA, 5}, {4, 5, 1}, {5, 1, 2}, {1, 2, 3}}, {1, 1, 1},
                          {5, 5, 5}, "Boss", "Crew");
  const std::string en = textOf(d);
  EXPECT_TRUE(has(en, "\r\nMissing-data rule: use all available data; valid n may differ by block.\r\n"
                      "Excluded dyads (1): B\r\n\r\n[Summary]\r\n"));
  LocaleScope ja("ja");
  const std::string jp = textOf(d);
  EXPECT_TRUE(has(jp, "\r\n欠損値処理: 使えるデータをすべて使用（ブロックごとに対象が異なります）\r\n\r\n【概要】"));
  EXPECT_TRUE(has(jp, "\r\n※ K指標すべてが揃った対のみ表示（4／5対）\r\n\r\n【❸"));
  EXPECT_TRUE(has(jp, "\r\n※ Boss・Crewがともに入力されたセルのみ集計（14／15セル）\r\n"
                      "※ 欠損があるため、平均IL・平均DL と OL は一致しません。\r\n"));
  EXPECT_TRUE(has(jp, "\r\nJ\t4\t"));  // valid n of the indicator with the gap
}

// No cell has both sides, so the summary and blocks 3 and 4 drop out in English; in Japanese those
// blocks say there is no valid data. An indicator with N 0 shows zeros and "—" for RC.
TEST(OwmResultText, NothingPaired) {
  const Data d = makeData({"A", "B"}, {"I", "J"}, {{1, NA}, {NA, NA}}, {{NA, 2}, {3, NA}},
                          {1, 1}, {5, 5});
  const std::string en = textOf(d);
  EXPECT_FALSE(has(en, "[Summary]"));
  EXPECT_FALSE(has(en, "[3 "));
  EXPECT_FALSE(has(en, "[4 "));
  EXPECT_TRUE(has(en, "Excluded dyads (2): A, B\r\n"));
  EXPECT_TRUE(has(en, "I\t0\t0.0000\t0.0000\t0.0000\t—\r\n"));
  EXPECT_TRUE(has(en, "Dyad\tDL\tLD\tCD\tPD\r\n\r\n[Raw-scale"));

  LocaleScope ja("ja");
  const std::string jp = textOf(d);
  EXPECT_FALSE(has(jp, "【概要】"));
  EXPECT_TRUE(has(jp, "対\tDL\tLD\tCD\tPD\r\n※ K指標すべてが揃った対のみ表示（0／2対）\r\n"));
  EXPECT_TRUE(has(jp, "】\r\n有効なデータがありません\r\n\r\n【❹ 総合評価】\r\n有効なデータがありません\r\n"
                      "\r\n【補助統計"));
}

// With k = 1 a note about CD and PD appears in both languages; the Japanese summary stays, but the
// notable-dyad section is left out.
TEST(OwmResultText, SingleIndicator) {
  const Data d = makeData({"A", "B"}, {"I"}, {{2}, {5}}, {{4}, {3}}, {1}, {5});
  EXPECT_TRUE(has(textOf(d), "\r\nNote: with k=1, CD is identically 0 and PD=|LD|.\r\n"));
  LocaleScope ja("ja");
  const std::string jp = textOf(d);
  EXPECT_TRUE(has(jp, "【概要】"));
  EXPECT_FALSE(has(jp, "注目すべき対"));
  EXPECT_TRUE(has(jp, "\r\n※ k=1では構成差を表す次元が存在しないため、CDは常に0となり、PD=|LD|となります。\r\n"));
}

// In the tie case: IL = (0.75+0.25+1+0.5)/4 = 0.625; MD = 0.5 − 0.75 = −0.25, so Team is higher;
// B's DL = (0.25+0.5)/2 = 0.375; A and B both have PD 0.25, and A is named first.
TEST(OwmResultText, NotableItems) {
  LocaleScope ja("ja");
  // Two identical indicators: ties name the first; the others rate higher.
  const std::string tie = textOf(makeData({"A", "B"}, {"First", "Second"}, {{4, 4}, {2, 2}},
                                          {{5, 5}, {3, 3}}, {1, 1}, {5, 5}));
  EXPECT_TRUE(has(tie, "　最も低い\tFirst\tIL 0.6250\r\n"));
  EXPECT_TRUE(has(tie, "　最も差が大きい\tFirst\tMD -0.2500（Teamが高い）\r\n"));
  EXPECT_TRUE(has(tie, "　水準が最も低い\tB\tDL 0.3750\r\n"));
  EXPECT_TRUE(has(tie, "　ズレが最も大きい\tA\tPD 0.2500\r\n"));
  EXPECT_FALSE(has(tie, "高さは一致するが"));
  // No difference on average: the focal side is named.
  const std::string same = textOf(makeData({"A", "B"}, {"I", "J"}, {{4, 2}, {2, 5}},
                                           {{4, 2}, {2, 5}}, {1, 1}, {5, 5}));
  // When MD is exactly 0, the Leader side is the one named as higher.
  EXPECT_TRUE(has(same, "　最も差が大きい\tI\tMD 0.0000（Leaderが高い）\r\n"));

  // Eve: same height, opposite profile; Fay and Gus: same profile, shifted.
  // |MD| ties between I (+1/6) and J (-1/6): the first is named.
  const std::string kinds = textOf(makeData({"Eve", "Fay", "Gus"}, {"I", "J"},
                                            {{5, 3}, {4, 4}, {2, 2}}, {{3, 5}, {3, 3}, {3, 3}},
                                            {1, 1}, {5, 5}));
  EXPECT_TRUE(has(kinds, "　高さは一致するが中身が違う\tEve\t平均値差では見えないズレ\r\n"));
  EXPECT_TRUE(has(kinds, "　構成は同じで高さだけ違う\tFay、Gus\t片側が一貫して高い\r\n"));
  EXPECT_TRUE(has(kinds, "MD 0.1667（Leaderが高い）"));
  // The two profile-kind lines come right before "以下、詳細", with one blank line between.
  EXPECT_TRUE(has(kinds, "\r\n以下、詳細\r\n\r\n【❶"));
}

// Names are written as typed, so a TAB in "A\tB" adds a column. The bounds differ (1–5 and 1–7),
// so the header says the scales are indicator-specific. J's raw means are (7+1)/2 = 4 and (4+3)/2
// = 3.5, giving 3.75 overall.
TEST(OwmResultText, ScalesAndNamesAsTyped) {
  const Data d = makeData({"A\tB", "C"}, {"I", "J"}, {{1, 7}, {5, 1}}, {{2, 4}, {3, 3}}, {1, 1},
                          {5, 7}, "", "");
  const std::string en = textOf(d);
  EXPECT_TRUE(has(en, "n = 2    k = 2    indicator-specific scales\r\n"));
  EXPECT_TRUE(has(en, "\r\nA\tB\t0.4375\t"));  // the TAB in the name splits the row
  EXPECT_TRUE(has(en, "\r\nJ\t1\t7\t4.0000\t3.5000\t3.7500\t"));
  // Empty labels fall back to the Japanese defaults even in the English text.
  EXPECT_TRUE(has(en, "\t焦点人物側 mean\t相手側 mean\t"));  // blank labels fall back
  LocaleScope ja("ja");
  EXPECT_TRUE(has(textOf(d), "n = 2    k = 2    尺度は指標ごとに指定（下表参照）\r\n"));
}

}  // namespace
