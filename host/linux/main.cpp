#include "engine/engine.h"
#include "foundation/released_memory.h"
#include "host/exit_code.h"
#include "host/first_window_rect.h"
#include "host/forward_url.h"
#include "host/host_names.h"
#include "host/linux/main_window.h"
#include "host/linux/private_folder.h"
#include "host/linux/profile_instance_lock.h"
#include "host/linux/start_failure.h"
#include "host/linux/termination_signals.h"
#include "host/program_arguments.h"
#include "host/utf8.h"
#include "plugins/webview/composition/window_composition.h"
#include "plugins/webview/refused_scheme_handler.h"
#include "plugins/webview/webview_plugin.h"

#ifdef VARNEL_HAVE_ADBLOCK_PLUGIN
#include "plugins/adblock/adblock_plugin.h"
#endif

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using host::ExitCode;
using host::linux::MainWindow;
using host::linux::ProfileInstanceLock;

constexpr std::chrono::milliseconds kHandOffTimeout{10000};

// The two failures a user is told of come before the window exists.
int endWithFailure(QMessageBox::Icon icon, const std::string& text, int argc, char** argv) {
  host::linux::reportStartFailure(icon, text, argc, argv);
  return host::toInt(ExitCode::failure);
}

// The Windows program links seven plugin libraries. Here secure storage, speech, permissions, sharing
// and the URL launcher are services inside the app, so the host registers the web view and, when it is
// built, the ad-block handler. The web view's plugin is also handed to `webview`.
std::vector<MainWindow::PluginHolder> registerPlugins(
    engine::Engine& engine, std::weak_ptr<plugins::webview::WebviewPlugin>& webview) {
  std::vector<MainWindow::PluginHolder> plugins;
  std::shared_ptr<plugins::webview::WebviewPlugin> webviewPlugin = plugins::webview::registerWith(engine);
  webview = webviewPlugin;
  plugins.emplace_back(std::move(webviewPlugin));
#ifdef VARNEL_HAVE_ADBLOCK_PLUGIN
  plugins.emplace_back(plugins::adblock::registerWith(engine));
#endif
  return plugins;
}

QStringList toQStringList(const std::vector<std::string>& arguments) {
  QStringList list;
  for (const std::string& argument : arguments) {
    list.append(QString::fromStdString(argument));
  }
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  host::linux::fillHomeFromPasswordDatabase();
  foundation::keepFreedMemoryForReuse();
  // No console step: a Linux program already writes to the standard streams its parent gave it.
  host::linux::ProfileLockFailure profileFailure;
  host::linux::ProfileLockFailure runtimeFailure;
  const std::optional<std::string> profile = host::linux::privateProfileFolder(&profileFailure);
  const std::optional<std::string> runtime = host::linux::privateRuntimeFolder(&runtimeFailure);
  const ProfileInstanceLock lock(profile.value_or(std::string()), runtime.value_or(std::string()));
  if (lock.state() == ProfileInstanceLock::State::noLock) {
    const host::linux::ProfileLockFailure& failure =
        !profile ? profileFailure : (!runtime ? runtimeFailure : lock.failure());
    return endWithFailure(QMessageBox::Critical, host::linux::profileLockFailureText(failure), argc, argv);
  }
  const std::vector<std::string> arguments = host::programArguments(argc, argv);
  // Arguments the browser opens nothing for are told at once to whoever started it, and the window says
  // so too: the running one they are handed to, or this one as it comes up.
  const host::BrowserLink request = host::readStartRequest(arguments);
  const bool refused = request.kind == host::BrowserLink::Kind::tell;
  if (refused) {
    std::fprintf(stderr, "%s\n", request.text.c_str());
    std::fflush(stderr);
  }
  const ExitCode ended = refused ? ExitCode::failure : ExitCode::success;
  if (lock.state() == ProfileInstanceLock::State::heldElsewhere) {
    switch (lock.forwardToRunningInstance(request, kHandOffTimeout)) {
      case host::linux::HandOffOutcome::taken:
        return host::toInt(ended);
      case host::linux::HandOffOutcome::refused:
        return endWithFailure(QMessageBox::Information, host::kHandOffRefusedText, argc, argv);
      case host::linux::HandOffOutcome::noAnswer:
        break;
    }
    return endWithFailure(QMessageBox::Information, host::kAlreadyOpenText, argc, argv);
  }
  // No COM step: nothing here needs a per-thread apartment.

  plugins::webview::RefusedSchemeHandler::registerSchemes();
  plugins::webview::prepareApplicationForWebComposition();
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  plugins::webview::chooseWebComposition();

  engine::EngineProject project{
      engine::Engine::defaultDataFolder(), toQStringList(host::argumentsUtf8(arguments)), {}};
  std::weak_ptr<plugins::webview::WebviewPlugin> webview;
  MainWindow window(
      std::move(project), [&webview](engine::Engine& engine) { return registerPlugins(engine, webview); },
      {QString::fromStdString(lock.socketPath()), QString::fromStdString(lock.lockFolderSocketPath())});
  // The web engine starts once the window is on screen, so the window comes up as early as before, and
  // the engine, its profile and a render process get going while the app builds the browser.
  window.setOnShown([&webview] {
    if (const auto plugin = webview.lock()) {
      plugin->warmUp();
    }
  });
  plugins::webview::prepareWindowForWebViews(&window);
  const QRect placed = host::firstWindowRect(QGuiApplication::primaryScreen()->availableGeometry());
  if (!window.create(QString::fromUtf8(host::kWindowTitle), placed.topLeft(), placed.size())) {
    return host::toInt(ExitCode::failure);
  }
  if (refused) {
    window.links()->append(request);
  }
  window.setQuitWhenClosed(true);
  const host::linux::TerminationSignals termination([&window] { window.close(); });
  QApplication::exec();
  return host::toInt(ended);
}
