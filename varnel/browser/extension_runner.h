#pragma once

#include "varnel_core/varnel_extension.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace varnel::app {
class ExtensionManagerNotifier;
}

namespace varnel::browser {

// Runs the enabled extensions on the pages of regular tabs. When a tab finishes loading an http or https
// page, every enabled extension with a script whose site patterns cover the page's host runs, in strict mode,
// in a world of its own: it shares the document with the page, which is all an extension is given to read and
// change, but none of the objects of the page's scripts or of another extension, so neither a page that
// replaced built-ins first nor an extension that ran before it can steer it or read its source or the values
// it holds; what it writes into the document or the site's storage is the page's, as that is what it changes.
// They run one after another in list order, each within a time limit, and each once per document: a load that
// ends without a new one (a download link, a stopped load) runs only what has not run there yet. A failing
// one is logged by its id (never its script) and the next one runs. Private tabs get nothing. The list is
// read at each load, so a switch takes effect from the next one; a new load in the tab stops what is left of
// the last.
class ExtensionRunner {
 public:
  static constexpr std::chrono::milliseconds kTimeLimit{5000};
  // The most extensions that run in one document. Past it an extension does not run there, as it would have
  // to share a world with one that ran before it. A world costs the page about a quarter of a megabyte.
  static constexpr int kWorldsPerPage = 64;

  // The tab's page. The app's own world keeps what ran in each document where neither the page nor an
  // extension can see or forge it; extensions run in extension world `world`, 0 to kWorldsPerPage - 1. Both
  // fail when the script failed there.
  struct Page {
    std::function<QCoro::Task<nlohmann::ordered_json>(QString script)> inAppWorld;
    std::function<QCoro::Task<void>(QString script, int world)> inExtensionWorld;
  };
  // The installed extensions, once they have been read.
  using Installed = std::function<QCoro::Task<QList<VarnelExtension>>()>;

  // The manager's list, once it has been read.
  static Installed installedFrom(std::shared_ptr<app::ExtensionManagerNotifier> manager);

  explicit ExtensionRunner(Installed installed, std::chrono::milliseconds limit = kTimeLimit);
  ~ExtensionRunner();
  ExtensionRunner(const ExtensionRunner&) = delete;
  ExtensionRunner& operator=(const ExtensionRunner&) = delete;

  void loadStarted(const QString& tabId);
  // Only the first end of each started load counts: a failed load reports its end twice.
  void loadFinished(const QString& tabId, const QString& url, bool isPrivate, Page page);
  void forget(const QString& tabId);

  // The extensions that run on a page at `host`, in list order.
  static QList<VarnelExtension> matching(const QList<VarnelExtension>& installed, const QString& host);
  // What is sent to the extension's world: the extension's script in a strict function of its own, so that
  // its declarations stay in it and no function of it hands its caller out, after what keeps the text it
  // hands the page's string sinks out of the page's violation reports; kept from running when the page has
  // moved on to another host meanwhile. Its own completion value is dropped.
  static QString pageScript(const QString& script, const QString& host);
  // For the app's world: the first time it runs for extension `id` in a document at `host`, the number of
  // the world the extension gets there, counting from 0 in the order the document's extensions came;
  // false ever after there, and false on a page of another host.
  static QString claimScript(const QString& id, const QString& host);

 private:
  struct Tab {
    quint64 loads = 0;
    bool loading = false;
  };
  struct State {
    bool alive = true;
    QHash<QString, Tab> tabs;
  };

  static QCoro::Task<void> runOn(std::shared_ptr<State> state, Installed installed,
                                 std::chrono::milliseconds limit, QString tabId, quint64 load, QString host,
                                 Page page);

  Installed installed_;
  std::chrono::milliseconds limit_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace varnel::browser
