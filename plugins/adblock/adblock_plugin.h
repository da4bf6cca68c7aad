#pragma once

#include "engine/engine.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "plugins/adblock/adblock_library.h"
#include "plugins/adblock/cosmetic_injector.h"
#include "plugins/adblock/filter_settings.h"
#include "plugins/adblock/request_filter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWebEnginePage>

#include <memory>

namespace plugins::adblock {

// The native handler of "varnel/adblock": takes the user's settings, reports the status and licence
// notices, checks popups, and filters every web view's page: a request filter on each page and the
// cosmetic script after each load. The filter engine is built on a worker thread at start; until it is
// ready, requests pass and pages are left alone. Without the library the handler still answers, with
// protection unavailable.
class AdblockPlugin : public QObject {
  Q_OBJECT

 public:
  static inline const QString kChannel = QStringLiteral("varnel/adblock");
  static inline const QString kEngineNoticeKey = QStringLiteral("filterEngine");
  static inline const QString kListsNoticeKey = QStringLiteral("filterLists");

  // library may be null: the library could not be loaded.
  AdblockPlugin(engine::Messenger* hostMessenger, std::shared_ptr<AdblockLibrary> library);
  ~AdblockPlugin() override;

  // True once the engine build has finished, whether it succeeded or not (always true without library).
  bool engineSettled() const;

 private:
  struct Attached {
    QPointer<QWebEnginePage> page;
    QPointer<RequestFilter> filter;
    QPointer<CosmeticInjector> cosmetics;
  };

  void handleCall(const engine::MethodCall& call, const engine::MethodResult& result);
  void configure(const engine::EncodableValue& arguments, const engine::MethodResult& result);
  engine::EncodableValue status() const;
  bool shouldBlockNavigation(const engine::EncodableValue& arguments) const;
  engine::EncodableValue licenseNotices() const;
  void attach(QWebEnginePage* page);
  void rerunCosmetics();

  engine::MethodChannel channel_;
  std::shared_ptr<AdblockLibrary> library_;
  std::shared_ptr<FilterSettings> settings_ = std::make_shared<FilterSettings>();
  QList<Attached> attached_;
  QThread* builder_ = nullptr;
};

// Installs the handler on the host's end of the engine with the library beside the program.
std::unique_ptr<AdblockPlugin> registerWith(engine::Engine& engine);

}  // namespace plugins::adblock
