// Small workbook packages assembled in the tests, and a scratch folder per test.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/zip_util.h"

namespace lx::testing {

// A folder under the system's temporary folder, removed at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("lx-workbook-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }

  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out << bytes;
    return file(name);
  }

 private:
  std::filesystem::path path_;
};

struct TestSheet {
  std::string name;
  std::vector<std::pair<std::string, std::string>> cells;  // reference -> inline text
};

// The parts of a workbook whose sheets hold inline-string cells; sheet n is
// "xl/worksheets/sheet<n>.xml" with the relationship "rId<n>".
inline std::vector<ZipEntry> workbookParts(const std::vector<TestSheet>& sheets) {
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string wb = "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rns + "\"><sheets>";
  std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<ZipEntry> parts;
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    wb += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    std::string xml = "<worksheet xmlns=\"" + ns + "\"><sheetData><row r=\"1\">";
    for (const auto& [ref, text] : sheets[i].cells)
      xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    xml += "</row></sheetData></worksheet>";
    parts.push_back({"xl/worksheets/sheet" + n + ".xml", xml});
  }
  wb += "</sheets></workbook>";
  rels += "</Relationships>";
  parts.insert(parts.begin(), {{"xl/workbook.xml", wb}, {"xl/_rels/workbook.xml.rels", rels}});
  return parts;
}

inline std::string zipOf(const std::vector<ZipEntry>& parts) {
  auto zip = buildZip(parts);
  return zip.ok() ? *zip : std::string();
}

// Writes a workbook with the given sheets into `dir` and answers its path.
inline std::string writeWorkbook(const ScratchDir& dir, const std::string& name,
                                 const std::vector<TestSheet>& sheets) {
  return dir.write(name, zipOf(workbookParts(sheets)));
}

}  // namespace lx::testing
