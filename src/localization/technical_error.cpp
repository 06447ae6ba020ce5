// English rendering of the Japanese technical messages that English reports quote.
#include <utility>

#include "localization/locale.h"

namespace lx {
namespace {

// Tried in this order at every position. The order is part of the behaviour: the
// first pair that matches wins even where a later pair holds a longer fragment
// starting at the same place.
constexpr std::pair<std::string_view, std::string_view> kPairs[] = {
    {"ファイルが見つかりません", "file not found"},
    {"Excelブック(.xlsx/.xlsm)として読み込めません。ファイルが壊れているか、別の形式の可能性があります",
     "could not read this file as an Excel workbook (.xlsx/.xlsm); it may be damaged or use "
     "another format"},
    {"Excelブック(.xlsx)として読み込めません。ファイルが壊れているか、.xls など別の形式の可能性があります",
     "could not read this file as an Excel workbook (.xlsx); it may be damaged or use another "
     "format such as .xls"},
    {"xlsx内に ", "missing inside xlsx: "},
    {"必要なシート", "required sheet"},
    {"がありません", " is missing"},
    {"数値ではありません", "not numeric"},
    {"の整数で指定してください", " as an integer"},
    {"で指定してください", " within the allowed range"},
    {"が重複しています。分析・匿名化・出力で区別できるよう、それぞれ異なる名前にしてください",
     " is duplicated; use distinct names so analysis, anonymization, and output can "
     "distinguish them"},
    {"尺度の下限 L", "scale lower bound L"},
    {"尺度の上限 U", "scale upper bound U"},
    {"尺度の下限 L と上限 U を入力してください", "enter both the scale lower bound L and upper bound U"},
    {"上限 U", "upper bound U"},
    {"下限 L", "lower bound L"},
    {"より大きい値にしてください", " must be greater than the lower bound"},
    {"範囲外です", "is outside the declared range"},
    {"値 ", "value "},
    {"指標", "indicator"},
    {"尺度", "scale"},
    {"メンバーが ", "there are "},
    {" 人では分析できません（3人以上必要）", " members; at least 3 are required"},
    {"相互評価シートに評定値が入力されていません", "no ratings were entered in the mutual-rating sheet"},
    {"双方向が揃った対が ", "complete bidirectional dyads: "},
    {" 組しかありません。評定値の入力を確認してください", "; check the entered ratings"},
    {"欠損のないメンバーが ", "complete members: "},
    {" 人しかいません（3人以上必要）", "; at least 3 are required"},
    {"ターゲットの指定が範囲外です", "the selected target is out of range"},
    {"LX-OWMに変換できるRRデータがありません", "there are no RR data that can be converted to LX-OWM"},
    {"RRデータの行列サイズが一致していません", "RR matrix dimensions do not match"},
    {"双方向が揃った対がありません", "there are no complete bidirectional dyads"},
    {"入力形式を判定できません", "could not determine the input format"},
    {"必要なシート構成がありません", "required sheet structure is missing"},
    {"複数モードのシート構成が同じブックに混在しています",
     "sheet structures for multiple modes are mixed in the same workbook"},
    {"分析できる入力ファイルがありません", "no analyzable input workbook was found"},
    {"ZIPを開けません", "could not open ZIP"},
    {"ZIP内のExcelファイル", "Excel workbook in ZIP"},
    {"が大きすぎます（上限64MB）", " is too large (limit: 64 MB)"},
    {"合計が大きすぎます（展開上限512MB）", " total size is too large (extraction limit: 512 MB)"},
    {"が多すぎます（上限", " count is too large (limit: "},
    {"件）", ")"},
    {"ZIP内の", "item in ZIP "},
    {"を開けません", " could not be opened"},
    {"を展開できません", " could not be extracted"},
    {"が壊れている可能性があります", " may be damaged"},
    {"ZIPに保存するファイルがありません", "there are no files to store in the ZIP"},
    {"基礎設定", "Basic settings"},
    {"相互評価", "Mutual ratings"},
    {"リーダー用", "Focal-person side"},
    {"フォロワー用", "Partner side"},
};
// Pins the table size, so adding or removing a pair also requires changing this count.
static_assert(std::size(kPairs) == 50);

}  // namespace

std::string localizedTechnicalError(std::string_view text) {
  // Under the Japanese locale, or for empty text, the text comes back unchanged.
  if (text.empty() || localeID() == "ja") return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  // Works left to right: at each position the first matching pair is translated and skipped.
  // Example: "必要なシートがありません" gives "required sheet" and then " is missing", i.e. "required sheet is
  // missing".
  while (pos < text.size()) {
    bool replaced = false;
    for (const auto& [ja, en] : kPairs) {
      // Every position tests all pairs in table order on the remaining text, so the table order
      // decides which fragment is taken.
      if (text.substr(pos).starts_with(ja)) {
        out += en;
        pos += ja.size();
        replaced = true;
        break;
      }
    }
    // Copy one byte; Japanese fragments start at character boundaries, and a
    // partial UTF-8 sequence copied byte by byte comes out unchanged.
    if (!replaced) out += text[pos++];
  }
  return out;
}

}  // namespace lx
