#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <set>
#include <string>

namespace engine {

// The phases of a start-up, each with its time, for finding where the time to the first page goes. It
// writes only when the environment variable VARNEL_STARTUP_TIMELINE names a file: one line per phase,
// "<phase> <ms since the process started> <ms since the epoch>", in the order the phases happened. A
// phase is written at its first mark only, so later windows, views and loads leave it alone. Without
// the variable a mark costs one test. The host, the app and the plugins share the one instance of the
// engine library; it is used on the UI thread only.
class StartupTimeline {
 public:
  static constexpr char kVariable[] = "VARNEL_STARTUP_TIMELINE";

  // The program's timeline, opened at its first use.
  static StartupTimeline& instance();
  static void mark(const char* phase) { instance().record(phase); }

  // A timeline written to path, emptied first; none is written when the path is empty or cannot be
  // opened. The process start is read from the system, the first use when it cannot be.
  explicit StartupTimeline(const QString& path);

  bool enabled() const { return file_.isOpen(); }
  void record(const char* phase);

 private:
  QFile file_;
  std::int64_t processStartMs_ = 0;
  std::set<std::string, std::less<>> marked_;
};

// The phases, in the order a start-up passes them.
namespace startup_phase {
inline constexpr char kProcessStart[] = "process-start";
inline constexpr char kEngineLoaded[] = "engine-loaded";
inline constexpr char kAppLibraryLoaded[] = "app-library-loaded";
inline constexpr char kFirstFrame[] = "first-frame";
inline constexpr char kWindowShown[] = "window-shown";
inline constexpr char kWebEngineWarm[] = "web-engine-warm";
inline constexpr char kSessionRestored[] = "session-restored";
inline constexpr char kWebProfileReady[] = "web-profile-ready";
inline constexpr char kViewCreated[] = "view-created";
inline constexpr char kAdBlockReady[] = "ad-block-ready";
inline constexpr char kNavigationStarted[] = "navigation-started";
inline constexpr char kFirstRequest[] = "first-request";
inline constexpr char kLoadFinished[] = "load-finished";
}  // namespace startup_phase

}  // namespace engine
