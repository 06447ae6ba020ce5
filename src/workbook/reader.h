// Reading uploaded workbooks into cell maps, the parsing helpers the mode readers
// share, and recognising a workbook's mode from its sheet names.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "localization/locale.h"

namespace lx {

struct worksheet {
  // Cell reference in upper case ("B4") -> the cell's text.
  std::map<std::string, std::string> Cells;
};
using Workbook = std::map<std::string, worksheet>;  // sheet name -> sheet

// Whole content of the entry named exactly `name` of an opened package.
// `package` is a libzip archive (zip_t*), passed opaquely to keep libzip out of this header.
Result<std::string> readZipFile(void* package, std::string_view name);

// An uploaded package is outside input: no entry may expand beyond kMaxZipEntryBytes
// and the parts read from one package together not beyond kMaxZipTotalBytes.
inline constexpr uint64_t kMaxZipEntryBytes = uint64_t{64} << 20;
inline constexpr uint64_t kMaxZipTotalBytes = uint64_t{512} << 20;
// Bytes already read from one package.
struct zipReadBudget {
  uint64_t used = 0;
};
// readZipFile that also counts the entry against the package's total.
Result<std::string> readZipFile(void* package, std::string_view name, zipReadBudget& budget);

// The text without leading and trailing white space (ASCII and Unicode spaces).
std::string_view trimSpace(std::string_view text);
// Double-quoted text with quotes, backslashes and non-printable characters escaped.
std::string quoteText(std::string_view text);

Result<std::vector<std::string>> readXLSXSheetNames(const std::string& path);
Result<Workbook> readXLSX(const std::string& path);

// Trimmed text of the cell (reference matched in upper case); "" when absent.
std::string cell(const std::map<std::string, std::string>& cells, std::string_view ref);
// Absent for blank text; error "数値ではありません: %q" for anything not a finite number.
Result<std::optional<double>> optionalNumber(std::string_view text);
std::optional<double> num(std::string_view text);
Result<int64_t> parseCount(std::string_view text, std::string_view label, int64_t lowest,
                           int64_t highest);
Status validateUniqueLabels(const std::vector<std::string>& labels, std::string_view kind);
// The first of `names` (in the order given) that the workbook has, or nullptr.
const worksheet* sheetByNames(const Workbook& sheets, std::initializer_list<std::string_view> names);
std::string colName(int n);  // 1 -> "A", 27 -> "AA"

struct DetectedMode {
  Mode mode = Mode::OneWithMany;
  bool recognised = false;
};
Result<DetectedMode> detectWorkbookMode(const std::string& path);

}  // namespace lx
