#pragma once

#include "foundation/async/generation.h"
#include "plugins/adblock/adblock_library.h"
#include "plugins/adblock/filter_settings.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <memory>

namespace plugins::adblock {

// Hides the ad elements of one page. Once a new document's content is parsed (Qt reports no such moment,
// so the ready state is polled while the page loads), again when the whole page has loaded, and
// after every same-document address change, it collects the page's class names and ids in the isolated world,
// asks the library (off the UI thread) for the hiding script and runs that script in the isolated world,
// where the page cannot change what it does.
class CosmeticInjector : public QObject {
  Q_OBJECT

 public:
  CosmeticInjector(std::shared_ptr<const AdblockLibrary> library,
                   std::shared_ptr<const FilterSettings> settings, QWebEnginePage* page);

  // Collects and injects now, or, when the page is no longer filtered, removes what an earlier run hid.
  void run();

 private:
  void onLoadingChanged(const QWebEngineLoadingInfo& info);
  void onUrlChanged();
  void pollReadyState();
  void onCollected(const QVariant& result, quint64 generation);
  void inject(const QByteArray& script, quint64 generation);

  std::shared_ptr<const AdblockLibrary> library_;
  std::shared_ptr<const FilterSettings> settings_;
  QPointer<QWebEnginePage> page_;
  bool loading_ = false;
  QTimer readyPoll_;
  // Each run supersedes the ones before it: an answer that arrives late is dropped.
  foundation::async::Generation generation_;
};

}  // namespace plugins::adblock
