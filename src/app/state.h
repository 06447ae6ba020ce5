// The application state shared by all request handlers.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "localization/locale.h"

namespace httplib {
class Server;
}

namespace lx {

namespace owm {
struct Data;
struct Result;
}  // namespace owm

// One finished analysis and its output files. Exactly one data/result pair is set,
// the one of `mode`. The output stage rewrites the texts and paths.
struct portableAnalysis {
  Mode mode = Mode::OneWithMany;
  std::shared_ptr<const owm::Data> owmData;
  std::shared_ptr<const owm::Result> owmResult;
  // Round-Robin and CLASSIC records join here with their modes.

  std::string resultText;
  std::string resultHTMLPath;
  std::string reportPath;
  std::string figurePath;
  std::string xlsxPath;
  std::string bundlePath;
};

struct portableApp {
  std::mutex mu;  // guards everything below except tmpDir and srv
  Mode mode = Mode::OneWithMany;
  std::shared_ptr<portableAnalysis> analysis;
  std::string errText;

  std::string tmpDir;               // fixed after start
  httplib::Server* srv = nullptr;   // fixed after start

  // Analyses run one at a time, outside `mu`, so that two uploads never share the
  // stored input file while one of them is still being read.
  std::mutex analyzeMu;
  // Set by the quit handler just before it stops the server.
  std::atomic<bool> quitRequested{false};
  // The delayed shutdown started by the first quit request; joined at exit.
  std::atomic<bool> quitStarted{false};
  std::thread quitThread;  // guarded by mu

  void setError(const Status& err);
  void setError(const std::string& text);
  // Renders all outputs of the stored analysis (output stage). Caller holds mu.
  Status refreshOutputsLocked();
};

}  // namespace lx
