#include "engine/engine.h"

#include "engine/app_entry.h"
#include "engine/engine_start_error.h"
#include "engine/startup_timeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace engine {

Engine::Engine(EngineProject project) : project_(std::move(project)), view_(new QWidget) {
  std::tie(appMessenger_, hostMessenger_) = Messenger::createPair();
  context_ = std::make_unique<EngineContext>(appMessenger_.get(), &views_, &firstFrame_, view_.data(),
                                             project_.arguments, project_.dataFolder);
  StartupTimeline::mark(startup_phase::kEngineLoaded);
}

// The view goes first, and with it every widget of the app, while the messenger they may still talk to
// exists. The library stays loaded: code of the app may still be referenced by objects that outlive the
// engine (queued calls, deleted-later widgets), and unloading it under them would crash.
Engine::~Engine() { delete view_.data(); }

QString Engine::defaultDataFolder() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
}

void Engine::start() {
  const QString path = appLibraryPath();
  if (!QFileInfo::exists(path)) {
    throw EngineStartError(QStringLiteral("The app library %1 does not exist.").arg(path));
  }
  library_.setFileName(path);
  if (!library_.load()) {
    throw EngineStartError(
        QStringLiteral("The app library %1 could not be loaded: %2").arg(path, library_.errorString()));
  }
  StartupTimeline::mark(startup_phase::kAppLibraryLoaded);
  const auto entry = reinterpret_cast<AppEntry>(library_.resolve(kAppEntryName));
  if (entry == nullptr) {
    throw EngineStartError(
        QStringLiteral("The app library %1 has no entry point %2.").arg(path, QLatin1String(kAppEntryName)));
  }
  const int status = entry(context_.get());
  if (status != 0) {
    throw EngineStartError(QStringLiteral("The app's entry point failed with status %1.").arg(status));
  }
}

QString Engine::appLibraryPath() const {
  if (!project_.appLibrary.isEmpty()) {
    return project_.appLibrary;
  }
  return QDir(project_.dataFolder).filePath(QStringLiteral("app.so"));
}

}  // namespace engine
