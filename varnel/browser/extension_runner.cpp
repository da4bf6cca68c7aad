#include "varnel/browser/extension_runner.h"

#include "foundation/async/spawn.h"
#include "foundation/async/timeout.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "varnel/app/extension_manager_notifier.h"
#include "varnel/browser/extension_site_pattern.h"

#include <QtDebug>

#include <utility>

namespace varnel::browser {

namespace {

QCoro::Task<QList<VarnelExtension>> loadedList(std::shared_ptr<app::ExtensionManagerNotifier> manager) {
  co_await manager->loaded();
  co_return manager->state();
}

// The hostname as location.hostname writes it, which puts an IPv6 address in brackets.
QString locationHost(const QString& host) {
  return host.contains(u':') ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

QString jsText(const QString& text) { return foundation::dumpJson(foundation::jsonString(text)); }

// The engine checks the text an extension hands a string sink against the page's policies, and a violation's
// event and report carry the text's first characters to the page. Trusted Types consult the default policy of
// the world the text comes from: a pass-through one of the extension's own answers for its world alone, and
// the page's scripts stay under the page's policies. A page whose policy names the policies it allows,
// without "default", refuses it, reporting that name, and its policy then goes on holding the extension's
// sinks too. Text timers are checked against the page's script policy as well, which eval in this world is
// not: they run their text through eval instead, as a timer would, in the world's global scope.
const QString kSinkPrologue = QStringLiteral(
    "(function (global, run) {\n"
    "  var same = function (text) { return text; };\n"
    "  try {\n"
    "    global.trustedTypes.createPolicy('default', {createHTML: same, createScript: same, createScriptURL: "
    "same});\n"
    "  } catch (e) {}\n"
    "  var fromText = function (schedule) {\n"
    "    return function (handler, ...rest) {\n"
    "      if (typeof handler !== 'function') {\n"
    "        var code = String(handler);\n"
    "        handler = function () { run(code); };\n"
    "      }\n"
    "      return schedule.call(global, handler, ...rest);\n"
    "    };\n"
    "  };\n"
    "  global.setTimeout = fromText(global.setTimeout);\n"
    "  global.setInterval = fromText(global.setInterval);\n"
    "})(this, eval);\n");

QCoro::Task<void> runOnce(ExtensionRunner::Page page, QString id, QString script, QString host) {
  const nlohmann::ordered_json world = co_await page.inAppWorld(ExtensionRunner::claimScript(id, host));
  if (!world.is_number_integer()) co_return;
  if (world.get<std::int64_t>() >= ExtensionRunner::kWorldsPerPage) {
    qWarning().noquote() << "Extension" << id << "did not run on a page where"
                         << ExtensionRunner::kWorldsPerPage << "extensions ran already.";
    co_return;
  }
  co_await page.inExtensionWorld(ExtensionRunner::pageScript(script, host), world.get<int>());
}

}  // namespace

ExtensionRunner::Installed ExtensionRunner::installedFrom(
    std::shared_ptr<app::ExtensionManagerNotifier> manager) {
  return [manager = std::move(manager)] { return loadedList(manager); };
}

ExtensionRunner::ExtensionRunner(Installed installed, std::chrono::milliseconds limit)
    : installed_(std::move(installed)), limit_(limit) {}

ExtensionRunner::~ExtensionRunner() { state_->alive = false; }

void ExtensionRunner::loadStarted(const QString& tabId) {
  Tab& tab = state_->tabs[tabId];
  ++tab.loads;
  tab.loading = true;
}

void ExtensionRunner::loadFinished(const QString& tabId, const QString& url, bool isPrivate, Page page) {
  const auto tab = state_->tabs.find(tabId);
  if (tab == state_->tabs.end() || !tab->loading) return;
  tab->loading = false;
  const std::optional<QString> host = ExtensionSitePattern::pageHost(url);
  if (isPrivate || !host || !page.inAppWorld || !page.inExtensionWorld) return;
  foundation::spawn(runOn(state_, installed_, limit_, tabId, tab->loads, *host, std::move(page)),
                    QStringLiteral("Running extensions on a page"));
}

void ExtensionRunner::forget(const QString& tabId) { state_->tabs.remove(tabId); }

QList<VarnelExtension> ExtensionRunner::matching(const QList<VarnelExtension>& installed,
                                                 const QString& host) {
  QList<VarnelExtension> chosen;
  for (const VarnelExtension& extension : installed) {
    if (!extension.enabled || !extension.manifest.hasRuntimeBehaviour()) continue;
    for (const QString& pattern : extension.manifest.hostPermissions) {
      if (ExtensionSitePattern(pattern).matches(host)) {
        chosen.append(extension);
        break;
      }
    }
  }
  return chosen;
}

// location.hostname is already lower case, as URLs write hosts; the guards call nothing on it, so that no
// built-in a script of the page could have replaced decides whether an extension runs.
QString ExtensionRunner::pageScript(const QString& script, const QString& host) {
  // The directive makes every function of the script strict. The first statement throws before anything of
  // the script runs. The line break after the script keeps a comment on its last line from swallowing the
  // closing brace.
  return QStringLiteral("'use strict'; if (location.hostname !== ") + jsText(locationHost(host)) +
         QStringLiteral(") { throw new Error('The page moved on.'); }\n") + kSinkPrologue +
         QStringLiteral("(function () {\n") + script + QStringLiteral("\n}).call(this);\nvoid 0;");
}

QString ExtensionRunner::claimScript(const QString& id, const QString& host) {
  // Read as an own property: an element the page names like it would otherwise stand in for it.
  return QStringLiteral(
             "(function (id, host) {\n"
             "  if (location.hostname !== host) return false;\n"
             "  var own = Object.getOwnPropertyDescriptor(window, '__varnelExtensionsRun');\n"
             "  var ran = own ? own.value : {ids: Object.create(null), count: 0};\n"
             "  if (!own) Object.defineProperty(window, '__varnelExtensionsRun', {value: ran});\n"
             "  if (id in ran.ids) return false;\n"
             "  ran.ids[id] = true;\n"
             "  return ran.count++;\n"
             "})(%1, %2)")
      .arg(jsText(id), jsText(locationHost(host)));
}

QCoro::Task<void> ExtensionRunner::runOn(std::shared_ptr<State> state, Installed installed,
                                         std::chrono::milliseconds limit, QString tabId, quint64 load,
                                         QString host, Page page) {
  const auto current = [&state, &tabId, load] {
    return state->alive && state->tabs.contains(tabId) && state->tabs.value(tabId).loads == load;
  };
  const QList<VarnelExtension> extensions = matching(co_await installed(), host);
  for (const VarnelExtension& extension : extensions) {
    if (!current()) co_return;
    try {
      co_await foundation::async::timeout(
          runOnce(page, extension.manifest.id, *extension.manifest.contentScript, host), limit,
          QStringLiteral("The extension took too long."));
    } catch (const foundation::TimeoutError&) {
      qWarning().noquote() << "Extension" << extension.manifest.id << "ran out of time on a page.";
    } catch (const std::exception&) {
      qWarning().noquote() << "Extension" << extension.manifest.id << "failed on a page.";
    }
  }
}

}  // namespace varnel::browser
