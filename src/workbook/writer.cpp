#include "workbook/writer.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/atomic_file.h"
#include "common/zip_util.h"
#include "workbook/reader.h"
#include "workbook/utf8.h"

namespace lx {

namespace {

const char* const kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const char* const kMainNS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kPackageRelsNS = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kDocRelsNS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Appends one UTF-8 character to `out`.
void appendUTF8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Plain decimal with the fewest significant digits that read back as `x` (finite).
std::string plainNumber(double x) {
  if (x == 0) return "0";  // also -0
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));  // -d.ddde+XX
  std::string out;
  size_t i = 0;
  if (sci[0] == '-') {
    out += '-';
    i = 1;
  }
  const size_t ePos = sci.find('e');
  std::string digits;
  for (size_t k = i; k < ePos; ++k)
    if (sci[k] != '.') digits += sci[k];
  int exp = 0;
  std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);
  // The value is 0.<digits> x 10^(exp + 1): `point` digits stand before the point.
  const long point = static_cast<long>(exp) + 1;
  const long count = static_cast<long>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (point >= count) {
    out += digits;
    out.append(static_cast<size_t>(point - count), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(point));
    out += '.';
    out.append(digits, static_cast<size_t>(point), std::string::npos);
  }
  return out;
}

Status closeAndRemove(TempFile& tmp, Status failure) {
  if (tmp.fd >= 0) ::close(tmp.fd);
  tmp.fd = -1;
  ::unlink(tmp.path.c_str());
  return failure;
}

}  // namespace

cellVal cn(double x) {
  const double scaled = std::round(x * 1e10);  // halves away from zero
  double y = scaled / 1e10;
  // Beyond about 1.8e298 the scaling overflows although x itself is finite (and has
  // no decimals left to round): keep x rather than turn it into an infinity.
  if (std::isfinite(x) && !std::isfinite(scaled)) y = x;
  if (y == 0) y = 0;  // no negative zero
  return cellVal{true, y, ""};
}

std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    size_t width;
    if (!decodeUTF8(text, i, cp, width)) cp = 0xFFFD;
    i += width;
    if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') continue;
    // U+FFFE and U+FFFF are not XML characters either; a spreadsheet program would
    // refuse the part, so they become the replacement character too.
    if (cp == 0xFFFE || cp == 0xFFFF) cp = 0xFFFD;
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: appendUTF8(out, cp);
    }
  }
  return out;
}

std::string colRef(int col0, int row1) { return colName(col0 + 1) + std::to_string(row1); }

std::string renderSheet(const std::vector<std::vector<cellVal>>& rows) {
  std::string out = kDecl;
  out += "<worksheet xmlns=\"";
  out += kMainNS;
  out += "\"><sheetData>";
  int r = 0;
  for (const auto& row : rows) {
    ++r;
    out += "<row r=\"" + std::to_string(r) + "\">";
    int j = 0;
    for (const cellVal& c : row) {
      const int col = j++;
      if (c.isNum) {
        // A numeric cell has no form for NaN or an infinity (the Round-Robin sheets pass
        // NaN for indices that cannot be computed): such a cell is left empty, so the
        // workbook stays valid and the position reads as blank.
        if (!std::isfinite(c.num)) continue;
        out += "<c r=\"" + colRef(col, r) + "\"><v>" + plainNumber(c.num) + "</v></c>";
      } else if (!c.str.empty()) {
        out += "<c r=\"" + colRef(col, r) + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
               xmlEscape(c.str) + "</t></is></c>";
      }
    }
    out += "</row>";
  }
  out += "</sheetData></worksheet>";
  return out;
}

Status writeXLSX(const std::string& path, const std::vector<sheetData>& sheets) {
  std::string types = kDecl;
  types +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
  std::string workbook = kDecl;
  workbook += std::string("<workbook xmlns=\"") + kMainNS + "\" xmlns:r=\"" + kDocRelsNS + "\"><sheets>";
  std::string workbookRels = kDecl;
  workbookRels += std::string("<Relationships xmlns=\"") + kPackageRelsNS + "\">";
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    workbook += "<sheet name=\"" + xmlEscape(sheets[i].name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    workbookRels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kDocRelsNS +
                    "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
  }
  types += "</Types>";
  workbook += "</sheets></workbook>";
  workbookRels += "</Relationships>";
  std::string rootRels = kDecl;
  rootRels += std::string("<Relationships xmlns=\"") + kPackageRelsNS + "\"><Relationship Id=\"rId1\" Type=\"" +
              kDocRelsNS + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

  std::vector<ZipEntry> entries;
  entries.reserve(4 + sheets.size());
  entries.push_back({"[Content_Types].xml", std::move(types)});
  entries.push_back({"_rels/.rels", std::move(rootRels)});
  entries.push_back({"xl/workbook.xml", std::move(workbook)});
  entries.push_back({"xl/_rels/workbook.xml.rels", std::move(workbookRels)});
  for (size_t i = 0; i < sheets.size(); ++i)
    entries.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", renderSheet(sheets[i].rows)});

  // The sheets are long runs of near-identical XML: the fastest deflate level
  // compresses them several times faster for a modestly larger file.
  auto archive = buildZip(entries, 1);
  if (!archive) return archive.error();
  entries.clear();

  auto created = createTempFile(parentDir(path), ".lunavex-xlsx-*");
  if (!created) return created.error();
  TempFile tmp = std::move(*created);
  if (Status s = writeAllBuffered(tmp.fd, *archive, tmp.path)) return closeAndRemove(tmp, s);
  if (::fsync(tmp.fd) != 0) return closeAndRemove(tmp, Error::fromErrno("fsync", tmp.path, errno));
  const int fd = tmp.fd;
  tmp.fd = -1;
  if (::close(fd) != 0) return closeAndRemove(tmp, Error::fromErrno("close", tmp.path, errno));
  if (Status s = commitTempFile(tmp.path, path)) return closeAndRemove(tmp, s);
  return std::nullopt;
}

}  // namespace lx
