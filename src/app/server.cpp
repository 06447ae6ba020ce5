// The page and the route handlers of the local web interface.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <kainjow/mustache.hpp>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "app/app.h"
#include "localization/localized_workbook.h"
#include "owm/owm.h"
#include "workbook/reader.h"

namespace lx {
namespace pages {
std::optional<std::string_view> find(std::string_view name);
}

namespace {

// Upper bound for a request body, 128 × 1024 × 1024 bytes. configureServer gives it to the server
// as the payload limit, and handleAnalyze compares Content-Length against it to tell an oversized
// body from a malformed one.
constexpr size_t kMaxUploadBytes = 134217728;  // 128 MiB
constexpr const char* kNotFound = "404 page not found";

using Mustache = kainjow::mustache::mustache;
using MData = kainjow::mustache::data;

// The compiled page template shared by every request. loadPageTemplate fills it and
// renderPageLocked reads it, both only while holding pageTemplateMu. Being a function-local
// static, it is created on first use.
std::unique_ptr<Mustache>& pageTemplate() {
  static std::unique_ptr<Mustache> t;
  return t;
}
// Serialises replacing the template and rendering it. renderPageLocked reads error_message() from
// the same object right after render, so the two calls must not interleave with another request's
// render.
std::mutex& pageTemplateMu() {
  static std::mutex m;
  return m;
}

// 303 makes the browser follow with a GET to "/", so reloading the page afterwards does not post
// the form again.
void redirectHome(httplib::Response& res) {
  res.status = 303;
  res.set_header("Location", "/");
}

void notFound(httplib::Response& res) {
  res.status = 404;
  res.set_content(kNotFound, "text/plain; charset=utf-8");
}

// A form value from a url-encoded or multipart body (the first one given).
std::string formValue(const httplib::Request& req, const std::string& name) {
  // Query or url-encoded parameters are checked before multipart fields, so a name present in both
  // yields the parameter. An absent name yields an empty string, which callers treat like any
  // other invalid value.
  if (req.has_param(name)) return req.get_param_value(name);
  if (req.has_file(name)) return req.get_file_value(name).content;
  return {};
}

// Whole decimal number as the mode form sends it: anything else counts as 0, and a
// number outside 0..2 selects One-With-Many.
Mode modeFromForm(const std::string& v) {
  std::string_view s = v;
  bool neg = false;
  // One leading sign is accepted, so "+1" is read like "1".
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // After the sign only ASCII digits may follow, so "", "-", "1.5" and " 1" all give Classic.
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return Mode::Classic;
  long long n = 0;
  // On an all-digit string, from_chars can fail only by overflow. "99999999999999999999" exceeds
  // long long and is therefore treated like "7", as OneWithMany.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  (void)p;
  if (ec != std::errc()) return Mode::OneWithMany;  // whole, but far outside 0..2
  // Negation comes after parsing, so "-0" stays 0 (Classic) while "-1" falls below the range and
  // becomes OneWithMany.
  if (neg) n = -n;
  if (n < 0 || n > 2) return Mode::OneWithMany;
  // 0, 1 and 2 map straight onto Classic, RoundRobin and OneWithMany, the same order the
  // Mode0..Mode2 flags in renderPageLocked use.
  return static_cast<Mode>(n);
}

// Formats the time in UTC in the fixed layout that parseHttpDate reads back. gmtime_r writes into
// the local tm rather than a shared buffer, so concurrent handler threads do not interfere.
std::string httpDate(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

std::optional<std::time_t> parseHttpDate(const std::string& s) {
  std::tm tm{};
  const char* end = strptime(s.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  // The whole header must be consumed, so trailing text rejects the date. timegm reads the fields
  // as UTC, matching httpDate.
  if (!end || *end) return std::nullopt;
  return timegm(&tm);
}

std::string contentTypeFor(const std::string& path) {
  // Only the final extension counts, lower-cased: "Report.HTML" is served as HTML and "a.tar.zip"
  // as zip. Anything unlisted is sent as generic binary.
  auto ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".xlsx") return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
  if (ext == ".zip") return "application/zip";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

// Serves a file with its content type and modification time; conditional requests
// (If-Modified-Since) answer 304, and byte ranges are cut by the server (206).
void serveFile(const httplib::Request& req, httplib::Response& res, const std::string& path) {
  struct stat st {};
  std::ifstream in(path, std::ios::binary);
  // A missing file, an unreadable one or a folder all give the same plain 404.
  if (!in || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    notFound(res);
    return;
  }
  res.set_header("Last-Modified", httpDate(st.st_mtime));
  // Any If-None-Match header disables the date check. This function sends no ETag, so such a
  // request always gets the full body.
  if (req.has_header("If-Modified-Since") && !req.has_header("If-None-Match")) {
    if (auto ims = parseHttpDate(req.get_header_value("If-Modified-Since"));
        ims && st.st_mtime <= *ims) {
      res.status = 304;
      return;
    }
  }
  // The whole file is read into memory before it is handed to the response.
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The status stays unset so that the server answers a Range request with 206.
  res.set_content(std::move(body), contentTypeFor(path).c_str());
}

// The upload of one "/analyze" request, streamed into a file of its own in the
// working folder while the body arrives.
class UploadSink {
 public:
  // dir is the working folder. The later rename to "input" stays inside this same folder.
  explicit UploadSink(std::string dir) : dir_(std::move(dir)) {}
  // Removes the temporary file unless release() was called after a successful rename, so every
  // early return in handleAnalyze leaves no partial upload behind.
  ~UploadSink() {
    closeFile();
    if (!tmpPath_.empty()) ::unlink(tmpPath_.c_str());
  }

  bool onPart(const httplib::MultipartFormData& part) {
    // Called at the start of each part. Resetting writing_ makes onData discard the bytes of every
    // part except the first "workbook" one. Returning true for other parts lets the reader skip
    // past them.
    writing_ = false;
    if (part.name != "workbook" || found_) return true;
    found_ = true;
    filename_ = part.filename;
    // The counter is shared by all uploads. XOR-ing it into the upper 32 bits gives concurrent
    // uploads different seeds even if random_device repeats a value.
    static std::atomic<unsigned> seq{0};
    // Up to 100 names are tried. EEXIST means the name is taken and another is drawn; any other
    // open error is recorded and stops the body read.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      std::mt19937_64 rng(std::random_device{}() ^ (static_cast<uint64_t>(++seq) << 32));
      // The name is a fixed hidden prefix plus up to 12 decimal digits, the random value modulo
      // 10^12.
      std::string p = dir_ + "/.lunavex-upload-" + std::to_string(rng() % 1000000000000ULL);
      // rw-rw-rw- as modified by the process's file-creation mask.
      fd_ = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) tmpPath_ = p;
      else if (errno != EEXIST) {
        err_ = Error::fromErrno("open", p, errno);
        return false;
      }
    }
    // A false return stops the reader. In that case finish() has no error to report unless open
    // recorded one.
    writing_ = fd_ >= 0;
    return writing_;
  }

  // write may accept fewer bytes than asked, so the loop advances by n. EINTR retries the same
  // chunk, and any other error is recorded and aborts the read.
  bool onData(const char* data, size_t len) {
    if (!writing_) return true;
    while (len > 0) {
      ssize_t n = ::write(fd_, data, len);
      if (n < 0) {
        if (errno == EINTR) continue;
        err_ = Error::fromErrno("write", tmpPath_, errno);
        return false;
      }
      data += n;
      len -= static_cast<size_t>(n);
    }
    return true;
  }

  // An error recorded by onPart or onData takes priority. Otherwise the close result is returned,
  // since a write can still fail at close.
  Status finish() {
    if (err_) return err_;
    return closeFile();
  }

  bool found() const { return found_; }
  const std::string& filename() const { return filename_; }
  const std::string& tmpPath() const { return tmpPath_; }
  // After the rename the temporary name no longer exists. Clearing it stops the destructor from
  // unlinking it.
  void release() { tmpPath_.clear(); }

 private:
  // fd_ is cleared before close, so the destructor running after finish() does not close the
  // descriptor a second time, even when close failed.
  Status closeFile() {
    if (fd_ < 0) return {};
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Error::fromErrno("close", tmpPath_, errno);
    return {};
  }

  std::string dir_;
  std::string filename_;
  std::string tmpPath_;
  int fd_ = -1;
  bool found_ = false;
  bool writing_ = false;
  // Holds the first failure from onPart or onData, because the reader's false result carries no
  // reason.
  Status err_;
};

// Extension of the uploaded file name, lower-cased: the part after the last "."
// of its last path element (empty when there is none).
std::string uploadExtension(const std::string& filename) {
  std::string base = filename;
  // Both separators split, so "C:\\dir\\Book.XLSX" gives ".xlsx", "archive" gives "" and "a.b/c"
  // gives "".
  if (auto slash = base.find_last_of("/\\"); slash != std::string::npos) base = base.substr(slash + 1);
  auto dot = base.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = base.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
  return ext;
}

// Reads the stored upload with the selected mode's reader and runs its analysis.
Result<std::shared_ptr<portableAnalysis>> analyzeUpload(Mode selected, Mode detected,
                                                        const std::string& path) {
  auto a = std::make_shared<portableAnalysis>();
  a->mode = selected;
  // Only a OneWithMany selection over a OneWithMany workbook is analysed. RoundRobin over Classic
  // passes modeCanReadDetected but ends in the not-available error below.
  if (selected == Mode::OneWithMany && detected == Mode::OneWithMany) {
    auto data = owm::parseTemplate(path);
    if (!data) return data.error();
    // The parsed data is moved into a shared object. The result is computed from it before the
    // pointer moves into the analysis; the object itself stays where it is.
    auto d = std::make_shared<owm::Data>(std::move(data).value());
    a->owmResult = std::make_shared<owm::Result>(owm::analyzeWith(*d, false));
    a->owmData = std::move(d);
    return a;
  }
  return Error(modeShort(selected) + " analysis is not available in this version yet");
}

}  // namespace

// The caller must hold app.mu, which handleHome does, because mode, analysis and errText are read
// here. The template mutex is taken only after the data is built, so it covers just the render.
Result<std::string> renderPageLocked(const portableApp& app) {
  const LocaleInfo loc = currentLocale();
  MData d;
  d.set("AppName", kAppName);
  d.set("Version", kAppVersion);
  d.set("Lang", loc.ID);
  d.set("Dir", loc.RTL ? "rtl" : "ltr");
  MData locales{MData::type::list};
  for (const auto& l : localeTable()) {
    MData row;
    row.set("ID", l.ID);
    row.set("EnglishName", l.EnglishName);
    row.set("NativeName", l.NativeName);
    // The row whose ID equals the current locale is marked selected, at most one if IDs in the
    // table are distinct.
    row.set("Selected", MData(l.ID == loc.ID ? MData::type::bool_true : MData::type::bool_false));
    locales.push_back(row);
  }
  d.set("Locales", locales);
  auto flag = [](bool b) { return MData(b ? MData::type::bool_true : MData::type::bool_false); };
  d.set("Mode", std::to_string(static_cast<int>(app.mode)));
  d.set("Mode0", flag(app.mode == Mode::Classic));
  d.set("Mode1", flag(app.mode == Mode::RoundRobin));
  d.set("Mode2", flag(app.mode == Mode::OneWithMany));
  d.set("ModeShort", modeShort(app.mode));
  d.set("ModeDesc", modeDescription(app.mode));
  d.set("ReadingGuide", modeReadingGuide(app.mode));
  d.set("TemplateLabel", tr("template"));
  d.set("DropLabel", tr("drop_excel"));
  d.set("AnalyzeLabel", analyzeLabel());
  d.set("ResultLabel", tr("result"));
  d.set("ReportLabel", tr("report"));
  d.set("FigureLabel", tr("figure_html"));
  d.set("BundleLabel", tr("bundle"));
  d.set("HelpLabel", tr("help"));
  d.set("HelpText", helpText());
  const auto& an = app.analysis;
  d.set("ResultText", an ? an->resultText : std::string());
  d.set("ErrorText", app.errText);
  d.set("HasError", flag(!app.errText.empty()));
  d.set("HasResult", flag(an != nullptr));
  // Each Has* flag follows a non-empty output path, so a link is offered only for an output that
  // has a path.
  d.set("HasReport", flag(an && !an->reportPath.empty()));
  d.set("HasFigure", flag(an && !an->figurePath.empty()));
  d.set("HasBundle", flag(an && !an->bundlePath.empty()));
  d.set("QuitLabel", quitLabel());

  std::lock_guard lk(pageTemplateMu());
  auto& t = pageTemplate();
  if (!t) return Error("page template not loaded");
  std::string html = t->render(d);
  // Render problems appear in error_message() rather than as an exception, so it is checked after
  // every render.
  if (!t->error_message().empty()) return Error(t->error_message());
  return html;
}

namespace {

void renderLocked(portableApp& app, httplib::Response& res) {
  auto html = renderPageLocked(app);
  if (!html) {
    res.status = 500;
    res.set_content(html.error().text(), "text/plain; charset=utf-8");
    return;
  }
  res.status = 200;
  res.set_content(std::move(html).value(), "text/html; charset=utf-8");
}

void handleHome(portableApp& app, const httplib::Request& req, httplib::Response& res) {
  // The ".*" catch-all reaches this handler for every unregistered path, and only "/" itself
  // renders the page.
  if (req.path != "/") {
    notFound(res);
    return;
  }
  std::lock_guard lk(app.mu);
  renderLocked(app, res);
}

void handleLocale(portableApp& app, const httplib::Request& req, httplib::Response& res) {
  // Only POST changes anything. The locale is switched, then saved, then the stored outputs are
  // regenerated in the new language; when both the save and the refresh fail, the refresh error is
  // the one shown.
  if (req.method == "POST") {
    const std::string value = formValue(req, "locale");
    std::lock_guard lk(app.mu);
    app.errText.clear();
    if (setLocaleID(value)) {
      if (auto err = saveLocalePreference(value)) app.errText = err->text();
      if (app.analysis)
        if (auto err = app.refreshOutputsLocked()) app.errText = err->text();
    } else {
      app.errText = "Unknown locale: " + value;
    }
  }
  redirectHome(res);
}

void handleMode(portableApp& app, const httplib::Request& req, httplib::Response& res) {
  if (req.method == "POST") {
    // The form is parsed before locking, so the lock covers only the assignment. The stored
    // analysis stays as it is.
    Mode m = modeFromForm(formValue(req, "mode"));
    std::lock_guard lk(app.mu);
    app.mode = m;
    app.errText.clear();
  }
  redirectHome(res);
}

void handleTemplate(portableApp& app, const httplib::Request&, httplib::Response& res) {
  Mode mode;
  std::string locale;
  {
    std::lock_guard lk(app.mu);
    // Mode and locale are copied under the lock, and the workbook is then built without holding
    // mu.
    mode = app.mode;
    locale = localeID();
  }
  auto bytes = localizedTemplateBytes(mode, locale);
  if (!bytes) {
    res.status = 500;
    res.set_content(bytes.error().text(), "text/plain; charset=utf-8");
    return;
  }
  res.status = 200;
  res.set_header("Content-Disposition",
                 "attachment; filename=\"" + localizedTemplateName(locale, mode) + "\"");
  res.set_content(std::move(bytes).value(),
                  "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

void handleAnalyze(portableApp& app, const httplib::Request& req, httplib::Response& res,
                   const httplib::ContentReader& reader) {
  // The redirect is set first, so every early return still sends the browser home.
  redirectHome(res);
  // 1. Read the multipart body, streaming the workbook part into its own file.
  UploadSink sink(app.tmpDir);
  if (!req.is_multipart_form_data()) {
    // The body is read and discarded, since nothing in a non-multipart post is used.
    reader([](const char*, size_t) { return true; });
    app.setError("request Content-Type isn't multipart/form-data");
    return;
  }
  // The first callback sees each part's headers and the second its bytes. Either returning false
  // stops the read and leaves ok false.
  bool ok = reader([&](const httplib::MultipartFormData& part) { return sink.onPart(part); },
                   [&](const char* data, size_t len) { return sink.onData(data, len); });
  // A body over the limit makes the server mark the answer 413; the browser still
  // gets the redirect and the page shows why.
  redirectHome(res);
  // finish() closes the file. An open, write or close error takes priority over the reader's
  // result because it names the actual cause.
  Status stored = sink.finish();
  if (stored) {
    app.setError(stored);
    return;
  }
  if (!ok) {
    // A missing Content-Length reads as 0, so only a declared length over 128 MiB counts as too
    // large. Every other stopped read is reported as malformed.
    const bool tooLarge = req.get_header_value<uint64_t>("Content-Length") > kMaxUploadBytes;
    app.setError(tooLarge ? "http: request body too large (limit 128 MiB)"
                          : "multipart: malformed form data");
    return;
  }
  // 2. The file part.
  if (!sink.found()) {
    app.setError("http: no such file");
    return;
  }
  // 3. Extension.
  const std::string ext = uploadExtension(sink.filename());
  // Only these two extensions pass; ".xls" or no extension is refused before the file is renamed.
  if (ext != ".xlsx" && ext != ".xlsm") {
    app.setError("Excel .xlsx / .xlsm only");
    return;
  }
  // 4. The upload becomes "input" plus its extension; analyses take turns so that
  // a second upload cannot replace the file while the first is being read.
  std::lock_guard turn(app.analyzeMu);
  // The fixed name means each upload replaces the previous input within the same folder. analyzeMu
  // stays held from this rename until the analysis below ends.
  const std::string path = app.tmpDir + "/input" + ext;
  if (::rename(sink.tmpPath().c_str(), path.c_str()) != 0) {
    app.setError(Error::fromErrno("rename", path, errno));
    return;
  }
  sink.release();
  // 5. Selected mode.
  Mode selected;
  {
    // The mode is read after analyzeMu is taken, so a change made while waiting behind an earlier
    // upload still applies.
    std::lock_guard lk(app.mu);
    selected = app.mode;
    app.errText.clear();
  }
  // 6.-7. Detection.
  auto detected = detectWorkbookMode(path);
  if (!detected) {
    app.setError(detected.error());
    return;
  }
  if (!detected->recognised) {
    app.setError("input workbook format could not be detected");
    return;
  }
  // RoundRobin selected over a Classic workbook is allowed. Any other mismatch asks the user to
  // select the detected mode.
  if (!modeCanReadDetected(selected, detected->mode)) {
    const std::string label = modeShort(detected->mode);
    app.setError(label + " workbook detected; select " + label + " before analysis");
    return;
  }
  // 8. Reader and analysis, outside the application lock.
  auto analysis = analyzeUpload(selected, detected->mode, path);
  if (!analysis) {
    app.setError(analysis.error());
    return;
  }
  // 9. Store and render the outputs.
  std::lock_guard lk(app.mu);
  // The previous analysis is replaced only on success. A failed upload keeps the earlier result on
  // the page alongside its error.
  app.analysis = std::move(analysis).value();
  app.errText.clear();
  if (auto err = app.refreshOutputsLocked()) app.errText = err->text();
}

void handleDownload(portableApp& app, const httplib::Request& req, httplib::Response& res) {
  std::string path;
  {
    std::lock_guard lk(app.mu);
    if (!app.analysis) {
      notFound(res);
      return;
    }
    // The path comes only from the stored analysis, never from the request. An unknown or missing
    // kind leaves it empty and gets the same 404 as an output that was not produced.
    const std::string kind = req.get_param_value("kind");
    const auto& a = *app.analysis;
    if (kind == "result") path = a.resultHTMLPath;
    else if (kind == "report") path = a.reportPath;
    else if (kind == "figure") path = a.figurePath;
    else if (kind == "xlsx") path = a.xlsxPath;
    else if (kind == "bundle") path = a.bundlePath;
  }
  if (path.empty()) {
    notFound(res);
    return;
  }
  // save=1 adds an attachment disposition carrying the file's base name; without it the file is
  // served inline.
  if (req.get_param_value("save") == "1")
    res.set_header("Content-Disposition", "attachment; filename=\"" +
                                              std::filesystem::path(path).filename().string() + "\"");
  serveFile(req, res, path);
}

void handleQuit(portableApp& app, const httplib::Request& req, httplib::Response& res) {
  // Only POST shuts down; any other method just returns to the page.
  if (req.method != "POST") {
    redirectHome(res);
    return;
  }
  res.status = 200;
  res.set_content(
      "<!doctype html><meta charset=utf-8><title>Lunavex Analyzer</title><p>Lunavex Analyzer "
      "closed. You may close this tab.</p>",
      "text/html; charset=utf-8");
  // The closing page goes out first; the listener closes 150 ms later and requests
  // in progress finish.
  if (app.quitStarted.exchange(true)) return;  // already shutting down
  // quitThread is assigned under mu because runMain moves it out under the same lock before
  // joining it.
  std::lock_guard lk(app.mu);
  // The thread holds app by reference; runMain joins it before app goes away. quitRequested is set
  // before stop, so once listening ends runMain removes the working folder and returns 0.
  app.quitThread = std::thread([&app] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    app.quitRequested = true;
    if (app.srv) app.srv->stop();
  });
}

}  // namespace

// An empty Status clears the message. Each overload locks mu itself, so callers must not already
// hold it, as std::mutex is not recursive.
void portableApp::setError(const Status& err) {
  std::lock_guard lk(mu);
  errText = err ? err->text() : std::string();
}

void portableApp::setError(const std::string& text) {
  std::lock_guard lk(mu);
  errText = text;
}

// Any ID without its own branch, including an unknown one, gets the English label.
std::string analyzeLabel() {
  const std::string id = localeID();
  if (id == "fr") return "Analyser";
  if (id == "ja") return "分析する";
  if (id == "ko") return "분석";
  if (id == "de") return "Analysieren";
  if (id == "es") return "Analizar";
  if (id == "zh-Hans" || id == "zh-Hant") return "分析";
  return "Analyze";
}

std::string quitLabel() {
  const std::string id = localeID();
  if (id == "fr") return "Quitter";
  if (id == "ja") return "終了";
  if (id == "ko") return "종료";
  if (id == "de") return "Beenden";
  if (id == "es") return "Salir";
  if (id == "zh-Hans") return "退出";
  // The two Chinese locales share the analyze label but have different quit labels.
  if (id == "zh-Hant") return "結束";
  return "Quit";
}

bool modeCanReadDetected(Mode selected, Mode detected) {
  // The RoundRobin reader also accepts Classic workbooks; every other pairing must match exactly.
  return selected == detected || (selected == Mode::RoundRobin && detected == Mode::Classic);
}

Status loadPageTemplate() {
  auto src = pages::find("assets/page.mustache");
  if (!src) return Error("page template is missing");
  // The template is compiled before the lock is taken, and stored only when valid, so an invalid
  // source leaves any previous template in place.
  auto t = std::make_unique<Mustache>(std::string(*src));
  if (!t->is_valid()) return Error("page template: " + t->error_message());
  std::lock_guard lk(pageTemplateMu());
  pageTemplate() = std::move(t);
  return {};
}

void configureServer(httplib::Server& srv) {
  // Bodies longer than this are refused by the server. Chunked bodies are refused below, so the
  // limit applies to the declared length.
  srv.set_payload_max_length(kMaxUploadBytes);
  // The library's read timeout applies to every receive rather than to the header
  // as a whole; 10 s per receive is the closest it offers to a header deadline.
  srv.set_read_timeout(10, 0);
  srv.set_write_timeout(0, 0);
  // Idle keep-alive connections hold up a graceful stop for at most this long.
  srv.set_keep_alive_timeout(1);
  // Headers and body go out in separate writes; without this, delayed ACKs hold
  // every keep-alive response back by tens of milliseconds.
  srv.set_tcp_nodelay(true);
  // Runs before routing on every request. Handled sends this answer without calling any route, and
  // Unhandled continues as normal. Values are lower-cased first, so "Identity" is allowed,
  // "chunked" gets 411 and "gzip" gets 415.
  srv.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    // A chunked body is not bounded by the body limit, and a compressed one would
    // be inflated without limit: browsers send neither for a form post.
    std::string te = req.get_header_value("Transfer-Encoding");
    std::string ce = req.get_header_value("Content-Encoding");
    std::transform(te.begin(), te.end(), te.begin(), ::tolower);
    std::transform(ce.begin(), ce.end(), ce.begin(), ::tolower);
    if (!te.empty() && te != "identity") {
      res.status = 411;
      // Ends the connection after this answer instead of keeping it alive with the body unread.
      res.set_header("Connection", "close");
      res.set_content("chunked request bodies are not accepted", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!ce.empty() && ce != "identity") {
      res.status = 415;
      res.set_header("Connection", "close");
      res.set_content("compressed request bodies are not accepted", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Never pass an exception's text to the client.
  srv.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    // Every exception gets the same fixed 500 text, whatever its type or message.
    res.status = 500;
    res.set_content("500 internal server error", "text/plain; charset=utf-8");
  });
}

void registerRoutes(httplib::Server& srv, portableApp& app) {
  using Req = const httplib::Request&;
  using Res = httplib::Response&;
  // Registers one handler under all six methods, so each of these routes behaves the same whatever
  // method a request uses.
  auto all = [&](const std::string& pattern, httplib::Server::Handler h) {
    srv.Get(pattern, h);
    srv.Post(pattern, h);
    srv.Put(pattern, h);
    srv.Patch(pattern, h);
    srv.Delete(pattern, h);
    srv.Options(pattern, h);
  };
  all("/locale", [&app](Req q, Res r) { handleLocale(app, q, r); });
  all("/mode", [&app](Req q, Res r) { handleMode(app, q, r); });
  all("/template", [&app](Req q, Res r) { handleTemplate(app, q, r); });
  all("/download", [&app](Req q, Res r) { handleDownload(app, q, r); });
  all("/quit", [&app](Req q, Res r) { handleQuit(app, q, r); });
  // "/analyze": POST streams its body; every other method only redirects.
  srv.Post("/analyze", [&app](Req q, Res r, const httplib::ContentReader& reader) {
    handleAnalyze(app, q, r, reader);
  });
  // The other methods are registered one by one because only POST uses the content-reader
  // overload.
  srv.Get("/analyze", [](Req, Res r) { redirectHome(r); });
  srv.Put("/analyze", [](Req, Res r) { redirectHome(r); });
  srv.Patch("/analyze", [](Req, Res r) { redirectHome(r); });
  srv.Delete("/analyze", [](Req, Res r) { redirectHome(r); });
  srv.Options("/analyze", [](Req, Res r) { redirectHome(r); });
  // Everything else: the page at "/", 404 elsewhere.
  all(".*", [&app](Req q, Res r) { handleHome(app, q, r); });
}

}  // namespace lx
