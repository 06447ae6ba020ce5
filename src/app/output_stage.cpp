/*
 * Renders a stored analysis into the outputs folder under the work directory and records where
 * each file landed. A per-mode row of writer functions, found by modeWritersFor, produces the
 * result text, methods report, figure report and workbook. This file then writes the result page
 * itself, rewrites the three HTML pages with a save bar, and zips the four files into a bundle.
 * The order is fixed: each page must exist before its bar is injected, and the bars must be in
 * place before the bundle reads the pages. The HTML rewrites and the zip both go through a
 * temporary file moved into place.
 */
#include "app/output_stage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/atomic_file.h"
#include "common/zip_util.h"
#include "owm/owm.h"
#include "owm/reports.h"

namespace lx {

namespace {

// One row per mode. Round-Robin and CLASSIC join with their own rows later.
const std::vector<ModeWriters>& writerTable() {
  // Built on the first call; modeWritersFor hands out pointers into this const vector, which is
  // never resized, so they stay valid.
  static const std::vector<ModeWriters> table = {
      ModeWriters{
          Mode::OneWithMany,
          [](const portableAnalysis& a) { return a.owmData && a.owmResult; },
          [](const portableAnalysis& a) { return owm::resultText(*a.owmData, *a.owmResult); },
          [](const std::string& path, const std::string& title, const portableAnalysis& a) {
            return owm::writeOWMPaperReport(path, title, *a.owmData, *a.owmResult);
          },
          [](const std::string& path, const std::string& title, const portableAnalysis& a) {
            return owm::writeHTMLReport(path, title, *a.owmData, *a.owmResult);
          },
          [](const std::string& path, const portableAnalysis& a) {
            return owm::writeResultsXLSX(path, *a.owmData, *a.owmResult);
          },
      },
  };
  return table;
}

// Creates `dir` and its missing parents with rwxr-xr-x (before the umask).
Status makeDirs(const std::string& dir) {
  // Creates each prefix one slash at a time: "/a/b" tries "" (skipped), then "/a", then "/a/b". An
  // existing folder counts as success, an existing non-folder or one stat cannot inspect is
  // reported as ENOTDIR, and other mkdir errors pass through.
  std::string prefix;
  size_t pos = 0;
  // After the last component pos becomes dir.size()+1, which ends the loop; with a trailing slash,
  // one extra prefix equals dir itself and already exists by then.
  while (pos <= dir.size()) {
    size_t slash = dir.find('/', pos);
    if (slash == std::string::npos) slash = dir.size();
    prefix = dir.substr(0, slash);
    pos = slash + 1;
    if (prefix.empty()) continue;  // the root of an absolute path
    if (::mkdir(prefix.c_str(), 0755) == 0) continue;
    const int err = errno;
    struct stat st;
    if (err == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return Error::fromErrno("mkdir", prefix, err == EEXIST ? ENOTDIR : err);
  }
  return std::nullopt;
}

Result<std::string> readWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error::fromErrno("open", path, errno);
  std::string data;
  // Reads in 64 KiB chunks until read returns 0; EINTR retries the read, and any other error
  // closes the descriptor before returning.
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      Error e = Error::fromErrno("read", path, errno);
      ::close(fd);
      return e;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

// The result page and the save-bar rewrites replace their file whole, through a
// temporary file and a rename, rather than truncating it in place: a download
// that is reading the file at that moment keeps the complete old content instead
// of seeing a truncated or half-written page.
Status writeWholeFile(const std::string& path, std::string_view bytes) {
  return writeFileAtomic(path, bytes, 0644);
}

// The five characters of the standard HTML escaping.
std::string escapeHTML(std::string_view s) {
  std::string out;
  // An extra eighth is reserved as headroom for entities, so typical text grows without
  // reallocating.
  out.reserve(s.size() + s.size() / 8);
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '\'': out += "&#39;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      default: out += c;
    }
  }
  return out;
}

// Pads the body by 48px so the fixed 42px bar does not hide the top of the page; the z-index is
// the largest 32-bit int, to keep the bar above page content.
const char* const kSaveBarStyle =
    "<style id=\"lunavex-preview-savebar\">"
    "body{padding-top:48px!important}"
    ".lunavex-preview-savebar{position:fixed;top:0;left:0;right:0;width:100%;height:42px;"
    "z-index:2147483647;display:flex;align-items:center;justify-content:flex-end;"
    "padding:0 16px;box-sizing:border-box;background:#111318;border-bottom:1px solid #353941;"
    "font-family:Arial,\"Noto Sans JP\",sans-serif}"
    ".lunavex-preview-savebar a{padding:6px 12px;border:1px solid #59616d;background:#242830;"
    "color:#f5f7fa!important;text-decoration:none!important;font-size:13px;font-weight:bold;"
    "border-radius:5px}"
    ".lunavex-preview-savebar a:hover{background:#303640}"
    "</style>";

}  // namespace

std::string modeTitle(Mode m) { return "Lunavex Analyzer — " + modeShort(m); }

const ModeWriters* modeWritersFor(Mode m) {
  for (const ModeWriters& row : writerTable())
    if (row.mode == m) return &row;
  return nullptr;
}

std::string resultHTMLDocument(std::string_view title, std::string_view text) {
  // The title is escaped once and used in both the title element and the heading; the 1500 extra
  // bytes cover the fixed markup around the text.
  const std::string t = escapeHTML(title);
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 1500);
  out +=
      "<!doctype html><html><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>";
  out += t;
  out +=
      "</title><style>"
      "body{margin:0;background:#101114;color:#f4f6f8;font-family:system-ui,-apple-system,"
      "\"Segoe UI\",sans-serif}"
      "main{max-width:1120px;margin:0 auto;padding:28px;box-sizing:border-box}"
      ".card{background:#181a1e;border:1px solid #4c515a;border-radius:12px;padding:22px}"
      "h1{font-size:24px;margin:0 0 16px}"
      "pre{font-family:ui-monospace,Consolas,monospace;font-size:14px;line-height:1.65;"
      "color:#eef1f4;white-space:pre-wrap;overflow-wrap:anywhere;word-break:break-word;"
      "margin:0}"
      "</style></head><body><main><div class=\"card\"><h1>";
  out += t;
  out += "</h1><pre>";
  out += escapeHTML(text);
  out += "</pre></div></main></body></html>";
  return out;
}

Status writeResultHTML(const std::string& path, std::string_view title, std::string_view text) {
  return writeWholeFile(path, resultHTMLDocument(title, text));
}

std::string withPortableHTMLSaveBar(std::string_view document, std::string_view kind) {
  std::string doc(document);
  // The style goes before </head>, or at the very start when there is none. It is inserted first,
  // so the body search below runs on the updated document and its offset stays correct.
  const size_t head = doc.find("</head>");
  if (head != std::string::npos)
    doc.insert(head, kSaveBarStyle);
  else
    doc.insert(0, kSaveBarStyle);

  // kind is copied into the link unescaped; the separator between query fields is written as &amp;
  // inside the attribute.
  std::string bar = "<div class=\"lunavex-preview-savebar\"><a href=\"/download?kind=";
  bar += kind;
  bar += "&amp;save=1\">HTML ↓</a></div>";

  // The bar goes right after <body>, or after the '>' that closes a <body ...> tag with
  // attributes; with neither, or with an unclosed tag, it goes at offset 0, ahead of the style.
  size_t at = 0;
  if (size_t body = doc.find("<body>"); body != std::string::npos) {
    at = body + 6;
  } else if (size_t bodyAttrs = doc.find("<body "); bodyAttrs != std::string::npos) {
    size_t close = doc.find('>', bodyAttrs);
    at = close == std::string::npos ? 0 : close + 1;
  }
  doc.insert(at, bar);
  return doc;
}

Status injectPortableHTMLSaveBar(const std::string& path, std::string_view kind) {
  // Nothing checks for an existing bar, so injecting twice into one file adds a second bar and
  // style.
  Result<std::string> doc = readWholeFile(path);
  if (!doc) return doc.error();
  return writeWholeFile(path, withPortableHTMLSaveBar(*doc, kind));
}

Status zipNamedFiles(const std::string& zipPath,
                     const std::map<std::string, std::string>& entries) {
  // The temporary file is created in the zip's own folder, next to its destination.
  Result<TempFile> tmp = createTempFile(parentDir(zipPath), ".lunavex-bundle-*.zip");
  if (!tmp) return tmp.error();
  int fd = tmp->fd;
  const std::string tmpPath = tmp->path;
  // fail closes the descriptor only while fd is still open and always unlinks the temporary file,
  // so no error path leaves the partial archive behind.
  auto fail = [&](Error e) -> Status {
    if (fd >= 0) ::close(fd);
    ::unlink(tmpPath.c_str());
    return e;
  };

  // An empty map is an error, not an empty archive.
  if (entries.empty()) return fail(Error("ZIPに保存するファイルがありません"));

  // std::map keeps the names in ascending byte order.
  std::vector<ZipEntry> zipEntries;
  zipEntries.reserve(entries.size());
  for (const auto& [name, path] : entries) {
    Result<std::string> bytes = readWholeFile(path);
    // Every source file is read fully into memory before compressing, and the first unreadable one
    // aborts the whole zip.
    if (!bytes) return fail(bytes.error());
    zipEntries.push_back(ZipEntry{name, std::move(*bytes)});
  }
  // The fastest deflate level: the bundle holds an already compressed workbook and
  // large, repetitive HTML, where the default level costs several times the time.
  Result<std::string> archive = buildZip(zipEntries, 1);
  if (!archive) return fail(archive.error());
  if (Status st = writeAllBuffered(fd, *archive, tmpPath)) return fail(*st);
  // fsync runs before the commit, so the archive's content is on disk before it takes the final
  // name.
  if (::fsync(fd) != 0) return fail(Error::fromErrno("fsync", tmpPath, errno));
  // fd is cleared before close, so that if close itself fails, fail does not close the same
  // descriptor a second time.
  const int closing = fd;
  fd = -1;
  if (::close(closing) != 0) return fail(Error::fromErrno("close", tmpPath, errno));
  if (Status st = commitTempFile(tmpPath, zipPath)) return fail(*st);
  return std::nullopt;
}

Status refreshAnalysisOutputs(const std::string& workDir, portableAnalysis& a,
                              const ModeWriters* writers) {
  // Trailing slashes are trimmed but a lone "/" is kept: "/w//" gives "/w/outputs", while "/"
  // gives "//outputs".
  std::string base = workDir;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string dir = base + "/" + kOutputsDir;
  // The folder is created before the writer row is checked, so an incomplete analysis still leaves
  // the folder behind.
  if (Status st = makeDirs(dir)) return st;

  const std::string resultPath = dir + "/" + kResultHTMLName;
  const std::string reportPath = dir + "/" + kReportName;
  const std::string figurePath = dir + "/" + kFigureName;
  const std::string xlsxPath = dir + "/" + kXLSXName;
  const std::string bundlePath = dir + "/" + kBundleName;
  const std::string title = modeTitle(a.mode);

  // A row for another mode is refused as well as a missing row or missing records.
  if (!writers || writers->mode != a.mode || !writers->hasRecords(a))
    return Error("analysis state is incomplete");

  // The result page below is built from this stored copy, not from a second call to the writer.
  a.resultText = writers->resultText(a);

  // The three writer outputs come first; the first error stops the refresh, and files written
  // before it stay on disk.
  if (Status st = writers->methodsReport(reportPath, title, a)) return st;
  if (Status st = writers->figureReport(figurePath, title, a)) return st;
  if (Status st = writers->workbook(xlsxPath, a)) return st;

  if (Status st = writeResultHTML(resultPath, title + " — " + tr("result"), a.resultText))
    return st;

  // Bars are injected only after every page exists and before zipping, so the bundle holds the
  // pages with their bars.
  if (Status st = injectPortableHTMLSaveBar(resultPath, "result")) return st;
  if (Status st = injectPortableHTMLSaveBar(reportPath, "report")) return st;
  if (Status st = injectPortableHTMLSaveBar(figurePath, "figure")) return st;

  const std::map<std::string, std::string> bundle = {
      {"01_result.html", resultPath},
      {"02_report.html", reportPath},
      {"03_figure.html", figurePath},
      {"04_analysis_data.xlsx", xlsxPath},
  };
  if (Status st = zipNamedFiles(bundlePath, bundle)) return st;

  // Paths are recorded only after the bundle is committed; after any failure they keep their
  // previous values.
  a.resultHTMLPath = resultPath;
  a.reportPath = reportPath;
  a.figurePath = figurePath;
  a.xlsxPath = xlsxPath;
  a.bundlePath = bundlePath;
  return std::nullopt;
}

Status portableApp::refreshOutputsLocked() {
  // With no analysis there is nothing to render, and the call succeeds.
  if (!analysis) return std::nullopt;
  return refreshAnalysisOutputs(tmpDir, *analysis, modeWritersFor(analysis->mode));
}

}  // namespace lx
