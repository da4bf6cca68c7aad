#include "plugins/adblock/cosmetic_injector.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QVariantList>
#include <QWebEngineScript>

namespace plugins::adblock {

namespace {

// Gives [location.href, page data]: the distinct class names and ids of the document, each list at most
// 3000 names of at most 256 characters, and all names together within a budget that keeps the page data
// under the library's 1 MiB limit whatever characters they use. The document's and the elements' own
// getters read them: a form's field named "id" stands in for the form's id, and an element named
// "querySelectorAll" for the document's method.
const QString kCollectScript = QStringLiteral(R"JS((() => {
  const idOf = Object.getOwnPropertyDescriptor(Element.prototype, 'id').get;
  const classesOf = Object.getOwnPropertyDescriptor(Element.prototype, 'classList').get;
  const maxNames = 3000, maxLength = 256;
  let budget = 300000;
  const classes = new Set(), ids = new Set();
  const keep = (set, name) => {
    if (!name || name.length > maxLength || set.size >= maxNames || set.has(name) || name.length > budget) return;
    set.add(name);
    budget -= name.length;
  };
  for (const element of Document.prototype.querySelectorAll.call(document, '[class],[id]')) {
    keep(ids, idOf.call(element));
    for (const name of classesOf.call(element)) keep(classes, name);
    if (budget <= 0 || (classes.size >= maxNames && ids.size >= maxNames)) break;
  }
  return [location.href, JSON.stringify({classes: [...classes], ids: [...ids]})];
})())JS");

constexpr int kReadyPollMs = 100;

const QString kRemoveScript =
    QStringLiteral("Document.prototype.getElementById.call(document, '__varnel_ad_filter')?.remove();");

const QString kReadyScript = QStringLiteral(
    "[location.href, Object.getOwnPropertyDescriptor(Document.prototype, 'readyState').get.call(document)]");

}  // namespace

CosmeticInjector::CosmeticInjector(std::shared_ptr<const AdblockLibrary> library,
                                   std::shared_ptr<const FilterSettings> settings, QWebEnginePage* page)
    : QObject(page), library_(std::move(library)), settings_(std::move(settings)), page_(page) {
  readyPoll_.setInterval(kReadyPollMs);
  connect(&readyPoll_, &QTimer::timeout, this, &CosmeticInjector::pollReadyState);
  connect(page, &QWebEnginePage::loadingChanged, this, &CosmeticInjector::onLoadingChanged);
  connect(page, &QWebEnginePage::urlChanged, this, &CosmeticInjector::onUrlChanged);
}

void CosmeticInjector::onLoadingChanged(const QWebEngineLoadingInfo& info) {
  loading_ = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
  if (loading_) {
    readyPoll_.start();
    return;
  }
  readyPoll_.stop();
  if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
      info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) {
    run();
  }
}

void CosmeticInjector::onUrlChanged() {
  // A same-document change (a fragment, history.pushState) commits a new address without a load.
  if (!loading_) {
    run();
  }
}

void CosmeticInjector::pollReadyState() {
  if (!page_) {
    readyPoll_.stop();
    return;
  }
  // A first navigation shows its address only once it commits: until then there is nothing to ask.
  if (!settings_->appliesTo(page_->url()) || !library_->engineReady()) {
    return;
  }
  // Until the new document has committed, the old one answers, under its own address.
  page_->runJavaScript(kReadyScript, QWebEngineScript::ApplicationWorld,
                       [self = QPointer<CosmeticInjector>(this)](const QVariant& result) {
                         const QVariantList answer = result.toList();
                         if (!self || !self->readyPoll_.isActive() || !self->page_ || answer.size() != 2) {
                           return;
                         }
                         const bool newDocument =
                             answer[0].toString() == self->page_->url().toString(QUrl::FullyEncoded);
                         if (newDocument && answer[1].toString() != u"loading") {
                           self->readyPoll_.stop();
                           self->run();
                         }
                       });
}

void CosmeticInjector::run() {
  if (!page_) {
    return;
  }
  const quint64 generation = generation_.advance();
  if (!settings_->appliesTo(page_->url())) {
    page_->runJavaScript(kRemoveScript, QWebEngineScript::ApplicationWorld);
    return;
  }
  if (!library_->engineReady()) {
    return;
  }
  page_->runJavaScript(kCollectScript, QWebEngineScript::ApplicationWorld,
                       [self = QPointer<CosmeticInjector>(this), generation](const QVariant& result) {
                         if (self) {
                           self->onCollected(result, generation);
                         }
                       });
}

void CosmeticInjector::onCollected(const QVariant& result, quint64 generation) {
  const QVariantList parts = result.toList();
  if (!generation_.isCurrent(generation) || parts.size() != 2) {
    return;
  }
  const QByteArray pageUrl = parts[0].toString().toUtf8();
  const QByteArray domJson = parts[1].toString().toUtf8();
  // Building the script holds the library's engine lock for a while: not on the UI thread.
  QThreadPool::globalInstance()->start(
      [library = library_, self = QPointer<CosmeticInjector>(this), generation, pageUrl, domJson] {
        const std::optional<QByteArray> script = library->cosmeticScript(pageUrl, domJson);
        if (!script) {
          return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, script = *script] {
              if (self) {
                self->inject(script, generation);
              }
            },
            Qt::QueuedConnection);
      });
}

void CosmeticInjector::inject(const QByteArray& script, quint64 generation) {
  // The script itself does nothing unless the page is still at the address it was made for.
  if (page_ && generation_.isCurrent(generation)) {
    page_->runJavaScript(QString::fromUtf8(script), QWebEngineScript::ApplicationWorld);
  }
}

}  // namespace plugins::adblock
