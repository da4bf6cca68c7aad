#pragma once

#include "engine/engine_context.h"
#include "engine/first_frame.h"
#include "engine/messenger.h"
#include "engine/view_registry.h"

#include <QLibrary>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace engine {

// Where the app lives and what it is given.
struct EngineProject {
  QString dataFolder;     // the "data" folder beside the program
  QStringList arguments;  // the command-line arguments after the program path
  QString appLibrary;     // empty: app.so in the data folder
};

// What the host creates: the messenger with its two ends, the view registry, the first-frame hook, the
// view the app draws into, and the app library with its entry point.
//
// Order of use: construct, install the host's channel handlers on hostMessenger() and register the
// plugins, then start(). The app's first calls are delivered from the event loop, so they find the
// handlers in place as long as start() and the registrations happen in the same turn of the loop.
class Engine {
 public:
  explicit Engine(EngineProject project);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The "data" folder beside the running program.
  static QString defaultDataFolder();

  // Loads the app library and runs its entry point. Throws EngineStartError when the library cannot be
  // loaded, lacks the entry point, or the entry reports a failure.
  void start();

  Messenger* hostMessenger() const { return hostMessenger_.get(); }
  ViewRegistry& views() { return views_; }
  FirstFrame& firstFrame() { return firstFrame_; }
  QWidget* view() const { return view_; }
  EngineContext& context() { return *context_; }
  const EngineProject& project() const { return project_; }

 private:
  QString appLibraryPath() const;

  EngineProject project_;
  std::unique_ptr<Messenger> appMessenger_;
  std::unique_ptr<Messenger> hostMessenger_;
  ViewRegistry views_;
  FirstFrame firstFrame_;
  QPointer<QWidget> view_;
  std::unique_ptr<EngineContext> context_;
  QLibrary library_;
};

}  // namespace engine
