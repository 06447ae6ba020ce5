// The shell's command line and routes, driven against the real binary.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>

#include <fstream>

#include "app/app.h"
#include "server_fixture.h"

using namespace lxtest;

namespace {

TEST(CommandLine, ParsesTheSingleDashStyle) {
  struct Case {
    std::vector<std::string> args;
    std::string listen, exportDir;
    bool noBrowser, help;
    bool error;
  };
  const Case cases[] = {
      {{}, "127.0.0.1:0", "", false, false, false},
      {{"-listen", "127.0.0.1:8080"}, "127.0.0.1:8080", "", false, false, false},
      {{"-listen=[::1]:0", "-no-browser"}, "[::1]:0", "", true, false, false},
      {{"--export-workbooks", "out", "extra", "-bogus"}, "127.0.0.1:0", "out", false, false, false},
      {{"-no-browser=false"}, "127.0.0.1:0", "", false, false, false},
      {{"-no-browser", "--", "-bogus"}, "127.0.0.1:0", "", true, false, false},
      {{"-h"}, "127.0.0.1:0", "", false, true, false},
      {{"-help"}, "127.0.0.1:0", "", false, true, false},
      {{"-bogus"}, "", "", false, false, true},
      {{"-listen"}, "", "", false, false, true},
      {{"-no-browser=maybe"}, "", "", false, false, true},
      {{"-list", "x"}, "", "", false, false, true},  // no prefix matching
      {{"---listen", "x"}, "", "", false, false, true},
  };
  for (const auto& c : cases) {
    auto p = lx::parseCommandLine(c.args);
    // Each failure is labelled with the case's first argument, or "(none)" for the empty list.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(!p.error.empty(), c.error);
    EXPECT_EQ(p.help, c.help);
    // Error and help cases expect "" for every option, so their options are not compared.
    if (c.error || c.help) continue;
    EXPECT_EQ(p.options.listen, c.listen);
    EXPECT_EQ(p.options.exportWorkbooks, c.exportDir);
    EXPECT_EQ(p.options.noBrowser, c.noBrowser);
  }
}

TEST(CommandLine, AcceptsOnlyLoopbackListenAddresses) {
  struct Case {
    const char* value;
    bool ok;
    const char* bind;
  };
  const Case cases[] = {
      {"127.0.0.1:0", true, "127.0.0.1"},  {"127.8.9.10:80", true, "127.8.9.10"},
      {"localhost:0", true, "127.0.0.1"},  {"[::1]:0", true, "::1"},
      {"0.0.0.0:8080", false, ""},         {"192.168.1.2:80", false, ""},
      {"[::]:0", false, ""},               {":8080", false, ""},
      {"127.0.0.1", false, ""},            {"127.0.0.1:99999", false, ""},
      {"127.0.0.1:x", false, ""},          {"example.com:80", false, ""},
  };
  for (const auto& c : cases) {
    auto r = lx::parseListenAddress(c.value);
    EXPECT_EQ(r.ok(), c.ok) << c.value;
    // bindHost is compared only for accepted addresses; the refused cases expect "".
    if (r.ok()) {
      EXPECT_EQ(r->bindHost, c.bind) << c.value;
    }
  }
}

TEST(Labels, ModeMatchingAndButtonLabels) {
  using lx::Mode;
  // The first two checks show the relation is not symmetric: Round-Robin with Classic is accepted,
  // but Classic with Round-Robin is not.
  EXPECT_TRUE(lx::modeCanReadDetected(Mode::RoundRobin, Mode::Classic));
  EXPECT_FALSE(lx::modeCanReadDetected(Mode::Classic, Mode::RoundRobin));
  EXPECT_FALSE(lx::modeCanReadDetected(Mode::Classic, Mode::OneWithMany));
  EXPECT_TRUE(lx::modeCanReadDetected(Mode::OneWithMany, Mode::OneWithMany));
  // Each locale id maps to its expected Analyze and Quit button labels; the "ar" entry expects the
  // English labels.
  const std::pair<const char*, std::pair<const char*, const char*>> labels[] = {
      {"fr", {"Analyser", "Quitter"}},     {"ja", {"分析する", "終了"}},
      {"zh-Hant", {"分析", "結束"}},       {"zh-Hans", {"分析", "退出"}},
      {"ar", {"Analyze", "Quit"}},
  };
  for (const auto& [id, want] : labels) {
    ASSERT_TRUE(lx::setLocaleID(id));
    EXPECT_EQ(lx::analyzeLabel(), want.first) << id;
    EXPECT_EQ(lx::quitLabel(), want.second) << id;
  }
  // setLocaleID changes process-wide state, so English is restored for the tests that run after
  // this one in the same process.
  lx::setLocaleID("en");
}

// Runs the built binary and checks its exit codes. Help exits 0 with the usage on stdout, an
// unknown flag exits 2 with the usage on stderr, and a non-loopback address exits 1 with nothing
// on stdout.
TEST(Process, CommandLineErrorsAndRefusedAddresses) {
  TempDir tmp, config;
  auto help = runBinary({"-h"}, tmp.path, config.path);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("loopback listen address"), std::string::npos);

  auto bad = runBinary({"-bogus"}, tmp.path, config.path);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("-no-browser"), std::string::npos) << "usage goes to stderr";

  auto any = runBinary({"-no-browser", "-listen", "0.0.0.0:8080"}, tmp.path, config.path);
  EXPECT_EQ(any.status, 1);
  EXPECT_EQ(any.out, "");
  EXPECT_FALSE(any.err.empty());

  // A port that is taken.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port stays 0, so the kernel picks a free loopback port; getsockname then reads back the
  // port actually chosen, so the binary can be asked to listen on a port that is known to be
  // taken.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(s, 1), 0);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  auto busy = runBinary({"-no-browser", "-listen", "127.0.0.1:" + std::to_string(ntohs(a.sin_port))},
                        tmp.path, config.path);
  // The socket is closed only after runBinary has returned, so the port stays held for the whole
  // run.
  close(s);
  EXPECT_EQ(busy.status, 1);
  // Neither failure leaves a working folder behind.
  EXPECT_TRUE(fs::is_empty(tmp.path));
}

// Export mode exits 0 even with a non-loopback -listen value, so the address is never used and no
// server starts. The nested output folder is created, and the file names follow the locale, mode
// and "_input.xlsx" pattern checked below.
TEST(Process, ExportWritesEveryLocalizedWorkbookAndStartsNoServer) {
  TempDir tmp, config;
  const std::string out = (tmp.path / "out" / "nested").string();
  auto r = runBinary({"-export-workbooks", out, "-listen", "0.0.0.0:1", "-no-browser"}, tmp.path,
                     config.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Exported 69 localized workbooks to " + out + "\n");
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(out)) {
    (void)e;
    ++n;
  }
  EXPECT_EQ(n, 69u);
  EXPECT_TRUE(fs::exists(fs::path(out) / "EN_LX-CLASSIC_input.xlsx"));
  EXPECT_TRUE(fs::exists(fs::path(out) / "FR_LX-OWM_input.xlsx"));
  EXPECT_TRUE(fs::exists(fs::path(out) / "JP_LX-RR_input.xlsx"));
}

// Sends a request in one write and reads the answer until the server closes. With
// `halfClose` the sending side is closed first: the body ends early.
std::string rawRequest(int port, const std::string& request, bool halfClose = false) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  std::string out;
  // MSG_NOSIGNAL makes a peer that has already closed produce an error return instead of a SIGPIPE
  // that would end the test process. If connect or send fails, the function returns "".
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    // With halfClose, the server sees end of input before the declared body length has arrived.
    if (halfClose) shutdown(s, SHUT_WR);
    // If the server keeps the connection open, recv fails after 5 seconds and the loop ends with
    // whatever arrived, so the test does not hang.
    timeval tv{5, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[4096];
    ssize_t n;
    while ((n = recv(s, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
  }
  close(s);
  return out;
}

class Server : public ::testing::Test {
 protected:
  // Each test gets its own server process; the ASSERT in SetUp stops the test when that process
  // fails to start.
  void SetUp() override {
    srv = ServerProcess::start();
    ASSERT_TRUE(srv) << "server did not start";
  }
  std::unique_ptr<ServerProcess> srv;
};

TEST_F(Server, PrintsTheThreeLinesAndServesThePage) {
  EXPECT_EQ(srv->stdoutText.substr(0, srv->stdoutText.find('\n')), "Lunavex Analyzer v1.0.0");
  EXPECT_NE(srv->stdoutText.find("Data remains on this computer; the server listens only on loopback.\n"),
            std::string::npos);
  EXPECT_NE(srv->port, 0);
  auto c = srv->client();
  auto r = c.Get("/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(r->body.find("<html lang=\"en\" dir=\"ltr\">"), std::string::npos);
  EXPECT_NE(r->body.find("class=\"active\">One-With-Many"), std::string::npos);
  EXPECT_NE(r->body.find("<option value=\"ja\">Japanese — 日本語</option>"), std::string::npos);
  EXPECT_NE(r->body.find("v1.0.0 · macOS / UNIX portable"), std::string::npos);
  EXPECT_EQ(r->body.find("id=\"resultText\""), std::string::npos) << "no result before an analysis";
  // The working folder exists, owner-only.
  auto wf = srv->workingFolder();
  ASSERT_FALSE(wf.empty());
  // The working folder's permission bits must equal owner_all exactly, with nothing granted to
  // group or others.
  EXPECT_EQ(fs::status(wf).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(Server, UnknownPathsAndOtherMethods) {
  auto c = srv->client();
  for (const char* p : {"/favicon.ico", "/locale/", "/nothing"}) {
    auto r = c.Get(p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << p;
    EXPECT_EQ(r->body, "404 page not found") << p;
  }
  // GET on these form routes is redirected with 303 to "/" instead of answered with 404.
  for (const char* p : {"/analyze", "/mode", "/locale", "/quit"}) {
    auto r = c.Get(p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 303) << p;
    EXPECT_EQ(r->get_header_value("Location"), "/") << p;
  }
  // Downloads on a fresh server return 404, with or without a kind, because no analysis has run
  // yet.
  for (const char* kind : {"/download?kind=result", "/download?kind=xlsx", "/download"}) {
    auto r = c.Get(kind);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << kind;
  }
  // Bodies the size limit cannot bound are refused before they are read.
  const std::string chunked =
      "POST /mode HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n\r\n"
      "6\r\nmode=0\r\n0\r\n\r\n";
  // Only the status line is compared. A chunked body has no declared length to check against the
  // limit, so it gets 411.
  EXPECT_EQ(rawRequest(srv->port, chunked).substr(0, 12), "HTTP/1.1 411");
  const std::string gzip =
      "POST /mode HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\nContent-Length: 0\r\n"
      "Connection: close\r\n\r\n";
  // A gzip-encoded body is refused with 415, even though its declared length is 0.
  EXPECT_EQ(rawRequest(srv->port, gzip).substr(0, 12), "HTTP/1.1 415");
}

TEST_F(Server, ModeValues) {
  auto c = srv->client();
  // The cases run in order against one server, each changing the mode that page(c) then shows.
  // "0", "1" and "2" select their modes, out-of-range numbers ("7", "-1") give One-With-Many, and
  // non-numbers ("x", "") give CLASSIC.
  const std::pair<const char*, const char*> cases[] = {
      {"7", "One-With-Many"}, {"0", "CLASSIC"},      {"-1", "One-With-Many"},
      {"x", "CLASSIC"},       {"1", "Round-Robin"},  {"", "CLASSIC"},
      {"2", "One-With-Many"},
  };
  for (const auto& [value, label] : cases) {
    auto r = c.Post("/mode", httplib::Params{{"mode", value}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 303);
    EXPECT_NE(page(c).find(std::string("class=\"active\">") + label + "</button>"), std::string::npos)
        << value;
  }
}

TEST_F(Server, LanguageIsSwitchedRememberedAndChecked) {
  auto c = srv->client();
  // An unknown locale leaves the page in English and shows an error, yet the POST still answers
  // 303.
  auto r = c.Post("/locale", httplib::Params{{"locale", "xx"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 303);
  std::string p = page(c);
  EXPECT_NE(p.find("Unknown locale: xx"), std::string::npos);
  EXPECT_NE(p.find("lang=\"en\""), std::string::npos);

  c.Post("/locale", httplib::Params{{"locale", "ar"}});
  p = page(c);
  EXPECT_NE(p.find("<html lang=\"ar\" dir=\"rtl\">"), std::string::npos);
  EXPECT_EQ(p.find("Unknown locale"), std::string::npos) << "a successful change clears the error";

  c.Post("/locale", httplib::Params{{"locale", "ja"}});
  p = page(c);
  EXPECT_NE(p.find("分析する"), std::string::npos);
  EXPECT_NE(p.find("データ入力ファイルをダウンロード (One-With-Many)"), std::string::npos);
  // Only the last successful choice is stored, in this exact two-space JSON layout, under the
  // config directory passed to the server.
  std::ifstream in(srv->config.path / "Lunavex Analyzer" / "settings.json");
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, "{\n  \"locale\": \"ja\"\n}");
}

TEST_F(Server, UploadExtensionRules) {
  auto c = srv->client();
  // ".xls", a name without an extension, and a name whose ".xlsx" belongs to a directory part are
  // all refused before any read.
  for (const char* name : {"book.xls", "noext", "dir.xlsx/book"}) {
    auto r = uploadWorkbook(c, name, "data");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 303);
    EXPECT_NE(page(c).find("Excel .xlsx / .xlsm only"), std::string::npos) << name;
  }
  // Accepted in any letter case and stored as "input.xlsm"; this one is no workbook.
  auto r = uploadWorkbook(c, "Book.XLSM", "not a zip");
  ASSERT_TRUE(r);
  std::string p = page(c);
  EXPECT_NE(p.find("Excelブック(.xlsx/.xlsm)として読み込めません"), std::string::npos);
  EXPECT_TRUE(fs::exists(srv->workingFolder() / "input.xlsm"));
  // A form without the file part.
  auto none = c.Post("/analyze", httplib::MultipartFormDataItems{{"other", "x", "", ""}});
  ASSERT_TRUE(none);
  EXPECT_NE(page(c).find("http: no such file"), std::string::npos);
  // No temporary upload files are left.
  for (const auto& e : fs::directory_iterator(srv->workingFolder()))
    EXPECT_EQ(e.path().filename().string().rfind(".lunavex-", 0), std::string::npos) << e.path();
}

TEST_F(Server, UploadOverTheBodyLimitIsRefused) {
  // The declared length passes 128 MiB: the body is not stored, and the page says why.
  const std::string body =
      "--b\r\nContent-Disposition: form-data; name=\"workbook\"; filename=\"a.xlsx\"\r\n\r\nPK";
  rawRequest(srv->port,
             "POST /analyze HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\n"
             "Content-Length: 134217729\r\n\r\n" + body,
             true);
  auto c = srv->client();
  EXPECT_NE(page(c).find("http: request body too large (limit 128 MiB)"), std::string::npos);
  // A refused upload must not leave a stored input file.
  EXPECT_FALSE(fs::exists(srv->workingFolder() / "input.xlsx"));
}

TEST_F(Server, TemplateDownload) {
  auto c = srv->client();
  // The body must start with "PK", the zip signature, and the attachment name follows the current
  // locale and mode.
  auto r = c.Get("/template");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(r->get_header_value("Content-Disposition"), "attachment; filename=\"EN_LX-OWM_input.xlsx\"");
  EXPECT_EQ(r->body.substr(0, 2), "PK");
  // Changing the locale to "fa" and the mode to Round-Robin changes the file name to
  // "FA_LX-RR_input.xlsx".
  c.Post("/locale", httplib::Params{{"locale", "fa"}});
  c.Post("/mode", httplib::Params{{"mode", "1"}});
  r = c.Get("/template");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get_header_value("Content-Disposition"), "attachment; filename=\"FA_LX-RR_input.xlsx\"");
}

TEST_F(Server, QuitShutsDownAndRemovesTheWorkingFolder) {
  auto wf = srv->workingFolder();
  ASSERT_TRUE(fs::exists(wf));
  auto c = srv->client();
  // Quitting answers 200 with a short closing page. The process must then exit with status 0
  // within 10 seconds and remove its working folder.
  auto r = c.Post("/quit");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body,
            "<!doctype html><meta charset=utf-8><title>Lunavex Analyzer</title><p>Lunavex Analyzer "
            "closed. You may close this tab.</p>");
  auto st = srv->waitForExit(std::chrono::seconds(10));
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(*st, 0);
  EXPECT_FALSE(fs::exists(wf));
}

}  // namespace
