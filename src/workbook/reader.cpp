/*
 * Reads .xlsx packages with libzip and pugixml into a Workbook that maps each sheet name to its
 * cells as text, and provides the text and number helpers the input parsers use. openPackage
 * checks the path and opens the archive. readWorkbook then lists sheets from xl/workbook.xml,
 * resolves each through the workbook relationships, loads the shared-string table and stores every
 * cell under its uppercased reference. All entries read for one workbook pass through readZipFile
 * with a single zipReadBudget, which caps each entry and their total. optionalNumber and
 * parseCount later turn cell text into numbers, and quoteText shows offending text with escapes.
 */
#include "workbook/reader.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <set>
#include <pugixml.hpp>

#include "workbook/utf8.h"

namespace lx {

namespace {

const char* const kNotFound = "ファイルが見つかりません";
const char* const kNotZipForNames =
    "Excelブック(.xlsx/.xlsm)として読み込めません。ファイルが壊れているか、別の形式の可能性があります";
const char* const kNotZipForCells =
    "Excelブック(.xlsx)として読み込めません。ファイルが壊れているか、.xls など別の形式の可能性があります";

Error missingPart(std::string_view name) {
  return Error("xlsx内に " + std::string(name) + " がありません");
}

// ---------------------------------------------------------------------------
// Package access

struct Package {
  // Owns the archive handle. Copying is deleted, so the handle is discarded exactly once, by the
  // destructor.
  zip_t* za = nullptr;
  Package() = default;
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;
  ~Package() {
    if (za) zip_discard(za);  // read-only: nothing to write back
  }
};

// Opens the workbook at `path`; `notZip` is the message for anything that is not a
// readable zip package.
Status openPackage(const std::string& path, const char* notZip, Package& pkg) {
  // stat comes first, so a missing path gives the not-found message. A directory, another
  // non-regular file or any other stat failure gives the format message before libzip sees the
  // path.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Error(kNotFound);
    return Error(notZip);
  }
  // libzip treats an empty file as an empty archive; it is no workbook.
  if (!S_ISREG(st.st_mode) || st.st_size == 0) return Error(notZip);
  int code = 0;
  pkg.za = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!pkg.za) {
    if (code == ZIP_ER_NOENT) return Error(kNotFound);
    return Error(notZip);
  }
  return std::nullopt;
}

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

Error entryTooLarge(std::string_view name) {
  return Error("xlsx内の " + std::string(name) + " が大きすぎます（上限64MB）");
}
Error totalTooLarge() { return Error("xlsx内のファイルの合計が大きすぎます（展開上限512MB）"); }

// ---------------------------------------------------------------------------
// XML helpers: elements and attributes match by local name.

std::string_view localName(const char* qualified) {
  // Strips any namespace prefix, so "x:sheet" and "sheet" match alike; the namespace itself is
  // never checked.
  std::string_view n(qualified);
  const size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// The children of `parent` whose local name is `name`, in document order.
template <class F>
void eachChild(const pugi::xml_node& parent, std::string_view name, F&& f) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && localName(child.name()) == name) f(child);
  }
}

// An empty pugixml node comes back when nothing matches. attr and text on it give empty strings,
// so lookups such as firstChild(firstChild(c, "is"), "t") can chain without checks.
pugi::xml_node firstChild(const pugi::xml_node& parent, std::string_view name) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && localName(child.name()) == name) return child;
  }
  return {};
}

// The first attribute with a matching local name wins, so the prefixed relationship id on a sheet
// element is found as "id". A missing attribute gives an empty string.
std::string attr(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (localName(a.name()) == name) return a.value();
  }
  return {};
}

// The element's own character data (text and CDATA directly inside it), decoded.
std::string text(const pugi::xml_node& node) {
  // Text inside nested elements is not included, which is why the shared-string loop joins
  // rich-text runs separately.
  std::string out;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += child.value();
  }
  return out;
}

// Parses a part; the document element is returned through `root`. A part that does
// not decode gives the XML parser's own description.
Status parseXML(const std::string& bytes, pugi::xml_document& doc, pugi::xml_node& root) {
  // parse_ws_pcdata_single keeps a text made only of spaces (<t> </t>); other text
  // keeps its surrounding white space under the default options.
  const pugi::xml_parse_result res =
      doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  if (!res) return Error(res.description());
  root = doc.document_element();
  if (!root) return Error("No document element found");
  return std::nullopt;
}

// Names and relationship ids in workbook order; a sheet element that lacks either gets an empty
// string for it.
Result<std::vector<std::pair<std::string, std::string>>> workbookSheets(const std::string& bytes) {
  pugi::xml_document doc;
  pugi::xml_node root;
  if (Status s = parseXML(bytes, doc, root)) return *s;
  std::vector<std::pair<std::string, std::string>> sheets;  // (name, relationship id)
  eachChild(root, "sheets", [&](const pugi::xml_node& group) {
    eachChild(group, "sheet", [&](const pugi::xml_node& sheet) {
      sheets.emplace_back(attr(sheet, "name"), attr(sheet, "id"));
    });
  });
  return sheets;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// Shared-string index: a decimal integer; anything else counts as 0. Values that do not
// fit stay out of range (-1).
long long sharedIndex(std::string_view v) {
  std::string_view digits = v;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return 0;
  long long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    // Stops before the value passes the int maximum, so "2147483648" gives -1. A negative index
    // such as "-3" also fails the range check in readWorkbook, which then keeps the raw text.
    if (value > (std::numeric_limits<int>::max() - (c - '0')) / 10) return -1;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// Only ASCII letters change, so "b4" and "B4" reach the same map key and all other bytes pass
// through.
std::string upperASCII(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

Result<std::vector<std::string>> sheetNamesOf(Package& pkg) {
  auto bytes = readZipFile(pkg.za, "xl/workbook.xml");
  if (!bytes) return bytes.error();
  auto sheets = workbookSheets(*bytes);
  if (!sheets) return sheets.error();
  std::vector<std::string> names;
  names.reserve(sheets->size());
  for (auto& [name, rid] : *sheets) names.push_back(std::move(name));
  return names;
}

Result<Workbook> readWorkbook(Package& pkg) {
  // One budget covers every entry read for this workbook, so the total cap applies to
  // workbook.xml, the relationships, the shared strings and all sheets together.
  zipReadBudget budget;

  auto wbBytes = readZipFile(pkg.za, "xl/workbook.xml", budget);
  if (!wbBytes) return wbBytes.error();
  auto sheets = workbookSheets(*wbBytes);
  if (!sheets) return sheets.error();
  wbBytes->clear();

  auto relBytes = readZipFile(pkg.za, "xl/_rels/workbook.xml.rels", budget);
  if (!relBytes) return relBytes.error();
  std::map<std::string, std::string> targets;  // relationship id -> entry name
  {
    pugi::xml_document doc;
    pugi::xml_node root;
    if (Status s = parseXML(*relBytes, doc, root)) return *s;
    eachChild(root, "Relationship", [&](const pugi::xml_node& rel) {
      std::string target = attr(rel, "Target");
      if (target.empty()) {
        targets[attr(rel, "Id")].clear();  // an empty target means no sheet part
        return;
      }
      // Targets become entry names: "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both
      // turn into "xl/worksheets/sheet1.xml".
      if (target[0] == '/') target.erase(0, 1);
      if (!startsWith(target, "xl/")) target.insert(0, "xl/");
      targets[attr(rel, "Id")] = std::move(target);
    });
  }

  // A missing or undecodable string table only means there are no shared strings;
  // a table that is too large or cannot be decompressed is still an error.
  std::vector<std::string> shared;
  if (zip_name_locate(pkg.za, "xl/sharedStrings.xml", 0) >= 0) {
    auto ssBytes = readZipFile(pkg.za, "xl/sharedStrings.xml", budget);
    if (!ssBytes) return ssBytes.error();
    pugi::xml_document doc;
    pugi::xml_node root;
    // parseXML returns an empty status on success, so this branch runs only for a table that
    // parsed.
    if (!parseXML(*ssBytes, doc, root)) {
      eachChild(root, "si", [&](const pugi::xml_node& si) {
        // A plain entry uses its own t. When that is empty, the t elements of each r run are
        // joined in order.
        std::string own = text(firstChild(si, "t"));
        if (own.empty()) {
          eachChild(si, "r", [&](const pugi::xml_node& run) { own += text(firstChild(run, "t")); });
        }
        // Every si is appended, even an empty one, so positions stay aligned with the indices
        // stored in cells.
        shared.push_back(std::move(own));
      });
    }
  }

  Workbook book;
  for (const auto& [name, rid] : *sheets) {
    auto found = targets.find(rid);
    // A sheet whose id has no relationship, or whose target is empty, is skipped and is absent
    // from the Workbook.
    if (found == targets.end() || found->second.empty()) continue;
    auto sheetBytes = readZipFile(pkg.za, found->second, budget);
    if (!sheetBytes) return sheetBytes.error();
    pugi::xml_document doc;
    pugi::xml_node root;
    if (Status s = parseXML(*sheetBytes, doc, root)) return *s;
    sheetBytes->clear();
    sheetBytes->shrink_to_fit();

    worksheet ws;
    eachChild(root, "sheetData", [&](const pugi::xml_node& data) {
      eachChild(data, "row", [&](const pugi::xml_node& row) {
        eachChild(row, "c", [&](const pugi::xml_node& c) {
          // A shared-string index in range is replaced by its text, and inlineStr reads is/t. Any
          // other type keeps the v text as stored, so numbers stay as their digits, and an
          // out-of-range index stays as the number.
          const std::string type = attr(c, "t");
          std::string value = text(firstChild(c, "v"));
          if (type == "s") {
            const long long idx = sharedIndex(value);
            if (idx >= 0 && static_cast<unsigned long long>(idx) < shared.size())
              value = shared[static_cast<size_t>(idx)];
          } else if (type == "inlineStr") {
            value = text(firstChild(firstChild(c, "is"), "t"));
          }
          // A cell without an r attribute is stored under the empty key, and a repeated reference
          // overwrites the earlier value.
          ws.Cells[upperASCII(attr(c, "r"))] = std::move(value);
        });
      });
    });
    book[name] = std::move(ws);
  }
  return book;
}

// ---------------------------------------------------------------------------
// Numbers

bool isUnicodeSpace(char32_t cp) {
  // The code points that trimSpace removes and quoteText escapes. U+3000 and U+2000 to U+200A
  // count as spaces; the zero-width U+200B does not.
  switch (cp) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// Characters a quoted text shows as escapes: controls, spaces other than U+0020,
// format characters, private use and non-characters.
bool isPrintable(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
  if (cp != ' ' && isUnicodeSpace(cp)) return false;
  if (cp == 0xAD || (cp >= 0x600 && cp <= 0x605) || cp == 0x61C || cp == 0x6DD || cp == 0x70F ||
      cp == 0x180E || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
      (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) ||
      (cp >= 0xE0000 && cp <= 0xE007F))
    return false;
  if ((cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000) return false;
  // (cp & 0xFFFE) == 0xFFFE catches the last two code points of every plane, such as U+FFFE and
  // U+1FFFF.
  if ((cp & 0xFFFE) == 0xFFFE || (cp >= 0xFDD0 && cp <= 0xFDEF)) return false;
  return true;
}

// From_chars reported a syntactically valid number as out of range: true when it is
// too small to represent (it then reads as zero), false when it is too large.
bool underflows(std::string_view body, bool hex) {
  const char expLower = hex ? 'p' : 'e';
  const size_t ePos = std::min(body.find(expLower), body.find(static_cast<char>(expLower - 32)));
  const std::string_view mantissa = body.substr(0, ePos);
  long long exp = 0;
  if (ePos != std::string_view::npos) {
    std::string_view e = body.substr(ePos + 1);
    bool neg = false;
    if (!e.empty() && (e[0] == '+' || e[0] == '-')) {
      neg = e[0] == '-';
      e.remove_prefix(1);
    }
    // Exponent digits accumulate clamped at one billion, so an exponent with hundreds of digits
    // cannot overflow.
    for (char c : e) exp = std::min(exp * 10 + (c - '0'), 1'000'000'000LL);
    if (neg) exp = -exp;
  }
  // Position of the leading significant digit: k digits before the point -> k,
  // first significant digit j places after the point -> 1 - j.
  const size_t dot = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, dot);
  long long lead = 0;
  const size_t firstWhole = whole.find_first_not_of('0');
  if (firstWhole != std::string_view::npos) {
    lead = static_cast<long long>(whole.size() - firstWhole);
  } else if (dot != std::string_view::npos) {
    const std::string_view frac = mantissa.substr(dot + 1);
    const size_t firstFrac = frac.find_first_not_of('0');
    lead = firstFrac == std::string_view::npos ? 0 : -static_cast<long long>(firstFrac);
  }
  // The result is the decimal exponent of the leading digit, or for hex four bits per digit.
  // "0.001e-400" has lead -2, so -3 - 400 = -403 and it underflows; "12e400" has lead 2, so 1 +
  // 400 = 401 and it overflows.
  const long long magnitude = hex ? 4 * (lead - 1) + exp : (lead - 1) + exp;
  return magnitude < 0;
}

// A real in decimal or 0x-hexadecimal form with an optional sign; nullopt when the
// text is no finite number.
std::optional<double> parseReal(std::string_view s) {
  // The sign and the 0x prefix are removed by hand because from_chars accepts neither a leading
  // plus nor the 0x prefix.
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    hex = true;
    s.remove_prefix(2);
  }
  // The body must start with a digit or a point: this refuses a second sign and the
  // infinity and not-a-number spellings that from_chars would accept.
  if (s.empty()) return std::nullopt;
  const char c = s[0];
  const bool digit = (c >= '0' && c <= '9') ||
                     (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
  if (!digit && c != '.') return std::nullopt;

  double value = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), value,
                                   hex ? std::chars_format::hex : std::chars_format::general);
  // Trailing characters fail the whole text, so "3abc" or "1,5" is not a number.
  if (res.ptr != s.data() + s.size()) return std::nullopt;
  // Out of range: "1e-400" becomes 0, while "1e400" is refused.
  if (res.ec == std::errc::result_out_of_range) {
    if (!underflows(s, hex)) return std::nullopt;
    value = 0;
  } else if (res.ec != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

// ---------------------------------------------------------------------------

Result<std::string> readZipFile(void* package, std::string_view name, zipReadBudget& budget) {
  // Reads one entry completely. Before decompressing, the declared size is checked against the
  // entry cap and the unspent part of the total; budget.used grows only when the whole entry has
  // been read.
  zip_t* za = static_cast<zip_t*>(package);
  const std::string entry(name);
  const zip_int64_t idx = zip_name_locate(za, entry.c_str(), 0);
  if (idx < 0) return missingPart(name);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, static_cast<zip_uint64_t>(idx), 0, &st) != 0)
    return Error(zip_strerror(za));
  if (st.valid & ZIP_STAT_SIZE) {
    if (st.size > kMaxZipEntryBytes) return entryTooLarge(name);
    // The min keeps the remaining allowance at zero or above, even when used already exceeds the
    // total.
    if (st.size > kMaxZipTotalBytes - std::min(budget.used, kMaxZipTotalBytes)) return totalTooLarge();
  }
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(za, static_cast<zip_uint64_t>(idx), 0));
  if (!file) return Error(zip_strerror(za));

  // The declared size is only a hint: read in chunks and stop at the limits.
  std::string out;
  if (st.valid & ZIP_STAT_SIZE) out.reserve(static_cast<size_t>(st.size));
  // A 64 KiB buffer; both caps are checked after each chunk, so an entry whose size was
  // understated or undeclared is still stopped.
  std::string chunk(64 * 1024, '\0');
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), chunk.data(), chunk.size());
    if (n < 0) return Error(zip_file_strerror(file.get()));
    if (n == 0) break;
    out.append(chunk.data(), static_cast<size_t>(n));
    if (out.size() > kMaxZipEntryBytes) return entryTooLarge(name);
    if (budget.used + out.size() > kMaxZipTotalBytes) return totalTooLarge();
  }
  budget.used += out.size();
  return out;
}

Result<std::string> readZipFile(void* package, std::string_view name) {
  zipReadBudget budget;
  return readZipFile(package, name, budget);
}

Result<std::vector<std::string>> readXLSXSheetNames(const std::string& path) {
  try {
    Package pkg;
    if (Status s = openPackage(path, kNotZipForNames, pkg)) return *s;
    return sheetNamesOf(pkg);
  } catch (const std::exception& e) {  // allocation failures while decoding
    return Error(e.what());
  }
}

Result<Workbook> readXLSX(const std::string& path) {
  try {
    Package pkg;
    if (Status s = openPackage(path, kNotZipForCells, pkg)) return *s;
    return readWorkbook(pkg);
  } catch (const std::exception& e) {
    return Error(e.what());
  }
}

// Trims Unicode spaces from both ends by decoding UTF-8, and a byte sequence that does not decode
// stops trimming on that side. The result views into `text`, which must outlive it.
std::string_view trimSpace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    char32_t cp;
    size_t width;
    if (!decodeUTF8(text, begin, cp, width) || !isUnicodeSpace(cp)) break;
    begin += width;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    size_t start = end - 1;
    // Steps back over at most three continuation bytes, the longest tail a UTF-8 character has.
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4)
      --start;
    char32_t cp;
    size_t width;
    // start + width must land exactly on end; otherwise the tail is not one whole character and
    // trimming stops.
    if (!decodeUTF8(text, start, cp, width) || start + width != end || !isUnicodeSpace(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string quoteText(std::string_view text) {
  static const char* const kHex = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    size_t width;
    if (!decodeUTF8(text, i, cp, width)) {
      const auto b = static_cast<unsigned char>(text[i]);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
      i += 1;
      continue;
    }
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (isPrintable(cp)) {
      out.append(text.substr(i, width));
    } else {
      switch (cp) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default: {
          int digits;
          if (cp < 0x80) {
            out += "\\x";
            digits = 2;
          } else if (cp < 0x10000) {
            out += "\\u";
            digits = 4;
          } else {
            out += "\\U";
            digits = 8;
          }
          for (int d = digits - 1; d >= 0; --d) out += kHex[(cp >> (4 * d)) & 15];
        }
      }
    }
    i += width;
  }
  out += '"';
  return out;
}

// The reference is matched after ASCII uppercasing, and the value is returned trimmed. A missing
// cell gives an empty string, the same as an empty one.
std::string cell(const std::map<std::string, std::string>& cells, std::string_view ref) {
  auto it = cells.find(upperASCII(std::string(ref)));
  if (it == cells.end()) return {};
  return std::string(trimSpace(it->second));
}

// A text that is blank after trimming gives a success holding nullopt. Any other text must parse
// as a finite real, or the error quotes the trimmed text.
Result<std::optional<double>> optionalNumber(std::string_view text) {
  const std::string_view t = trimSpace(text);
  if (t.empty()) return std::optional<double>();
  if (auto v = parseReal(t)) return std::optional<double>(*v);
  return Error("数値ではありません: " + quoteText(t));
}

std::optional<double> num(std::string_view text) {
  auto r = optionalNumber(text);
  if (!r) return std::nullopt;
  return *r;
}

Result<int64_t> parseCount(std::string_view text, std::string_view label, int64_t lowest,
                           int64_t highest) {
  // "5.0" and "0x5" pass as 5. A blank or 5.5 gets the whole-number message, and 0 or 81 for a 1
  // to 80 count gets the range message.
  const std::string bounds = std::to_string(lowest) + "〜" + std::to_string(highest);
  const std::optional<double> v = parseReal(trimSpace(text));
  if (!v || std::trunc(*v) != *v)
    return Error(std::string(label) + " は" + bounds + "の整数で指定してください");
  const Error outOfRange(std::string(label) + " は" + bounds + "で指定してください");
  // 2^63 is the first whole double beyond the 64-bit integers.
  if (*v < -9223372036854775808.0 || *v >= 9223372036854775808.0) return outOfRange;
  const auto n = static_cast<int64_t>(*v);
  if (n < lowest || n > highest) return outOfRange;
  return n;
}

// Labels are compared after trimming, so "A" and "A " collide, and the message shows the later
// label as written. The set holds views into labels, which live through the loop.
Status validateUniqueLabels(const std::vector<std::string>& labels, std::string_view kind) {
  std::set<std::string_view> seen;
  for (const std::string& label : labels) {
    if (!seen.insert(trimSpace(label)).second)
      return Error(std::string(kind) + "「" + label +
                   "」が重複しています。分析・匿名化・出力で区別できるよう、それぞれ異なる名前にしてください");
  }
  return std::nullopt;
}

const worksheet* sheetByNames(const Workbook& sheets, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    auto it = sheets.find(std::string(name));
    if (it != sheets.end()) return &it->second;
  }
  return nullptr;
}

// Converts a 1-based column number to letters in bijective base 26: 1 is A, 26 is Z, 27 is AA and
// 28 is AB. Zero or a negative number gives an empty string.
std::string colName(int n) {
  std::string letters;
  while (n > 0) {
    --n;
    letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  }
  return letters;
}

// Decides the mode from sheet names alone. Each mode needs the Settings sheet plus its own sheets
// under either language's name, and a workbook that matches more than one mode is refused.
Result<DetectedMode> detectWorkbookMode(const std::string& path) {
  auto names = readXLSXSheetNames(path);
  if (!names) return names.error();
  const std::set<std::string> sheets(names->begin(), names->end());
  const auto has = [&](const char* a, const char* b) { return sheets.count(a) || sheets.count(b); };
  const bool settings = has("基礎設定", "Settings");
  const bool owm = settings && has("リーダー用", "Focal") && has("フォロワー用", "Others");
  const bool classic = settings && has("相互評価", "Reciprocal Ratings");
  const bool rr = settings && has("指標1", "Indicator 1");
  const int count = int(owm) + int(classic) + int(rr);
  if (count > 1) return Error("複数モードのシート構成が同じブックに混在しています");
  if (count == 0) {
    // The message lists every sheet name found, joined by " / ".
    std::string listed;
    for (const std::string& name : sheets) {  // std::set: distinct, ordered by bytes
      if (!listed.empty()) listed += " / ";
      listed += name;
    }
    return Error("入力形式を判定できません（必要なシート構成がありません: " + listed + "）");
  }
  DetectedMode d;
  d.recognised = true;
  // Only one flag can be true here, so the order of the tests does not matter.
  d.mode = owm ? Mode::OneWithMany : classic ? Mode::Classic : Mode::RoundRobin;
  return d;
}

}  // namespace lx
