// The analysis-data workbook writer: sheets of plain number and inline-string cells
// written as a minimal spreadsheet package.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace lx {

struct cellVal {
  bool isNum = false;
  double num = 0;
  std::string str;  // empty text = empty cell
};

struct sheetData {
  std::string name;
  std::vector<std::vector<cellVal>> rows;
};

// A number cell rounded to 10 decimals (halves away from zero; -0 becomes 0).
cellVal cn(double x);
// A text cell.
inline cellVal cs(std::string s) { return cellVal{false, 0, std::move(s)}; }

std::string xmlEscape(std::string_view text);
std::string colRef(int col0, int row1);  // (0, 1) -> "A1"
std::string renderSheet(const std::vector<std::vector<cellVal>>& rows);
Status writeXLSX(const std::string& path, const std::vector<sheetData>& sheets);

}  // namespace lx
