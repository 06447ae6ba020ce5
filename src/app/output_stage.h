// The output stage: renders the stored analysis into the five files of the
// "outputs" folder (result page, methods report, figure report, analysis-data
// workbook and the zip bundle of the four) and records their paths.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/state.h"
#include "common/error.h"
#include "localization/locale.h"

namespace lx {

// Output folder and file names, the same for every mode and language.
inline constexpr const char* kOutputsDir = "outputs";
inline constexpr const char* kResultHTMLName = "Lunavex_result.html";
inline constexpr const char* kReportName = "Lunavex_report.html";
inline constexpr const char* kFigureName = "Lunavex_figure.html";
inline constexpr const char* kXLSXName = "Lunavex_results.xlsx";
inline constexpr const char* kBundleName = "Lunavex_analysis_bundle.zip";

// "Lunavex Analyzer — " followed by the mode's short label.
std::string modeTitle(Mode m);

// The writers of one mode. The output stage knows the modes only through these
// rows; each row reaches into the analysis for its own data and result records.
struct ModeWriters {
  Mode mode;
  // Both records of the mode are present in the analysis.
  std::function<bool(const portableAnalysis&)> hasRecords;
  std::function<std::string(const portableAnalysis&)> resultText;
  std::function<Status(const std::string& path, const std::string& title,
                       const portableAnalysis&)>
      methodsReport;
  std::function<Status(const std::string& path, const std::string& title,
                       const portableAnalysis&)>
      figureReport;
  std::function<Status(const std::string& path, const portableAnalysis&)> workbook;
};

// The row of a mode, or nullptr for a mode that has none yet.
const ModeWriters* modeWritersFor(Mode m);

// The whole refresh of one analysis into "<workDir>/outputs" with the given row
// (nullptr answers "analysis state is incomplete"). Paths are recorded in the
// analysis only after every step has succeeded; the result text is set before
// the first file is written and stays after a failure.
Status refreshAnalysisOutputs(const std::string& workDir, portableAnalysis& analysis,
                              const ModeWriters* writers);

// The result text as a complete HTML page (title and text escaped).
std::string resultHTMLDocument(std::string_view title, std::string_view text);
// Writes resultHTMLDocument to `path` (rw-r--r--), replacing the file whole.
Status writeResultHTML(const std::string& path, std::string_view title, std::string_view text);

// The document with the save bar of `kind` and its style element added.
std::string withPortableHTMLSaveBar(std::string_view document, std::string_view kind);
// Rewrites the HTML file at `path` with the save bar added, replacing it whole.
Status injectPortableHTMLSaveBar(const std::string& path, std::string_view kind);

// Writes a zip of the files named by `entries` (entry name -> file path), entries in
// ascending byte order of their names, through a temporary file moved into place.
Status zipNamedFiles(const std::string& zipPath,
                     const std::map<std::string, std::string>& entries);

}  // namespace lx
