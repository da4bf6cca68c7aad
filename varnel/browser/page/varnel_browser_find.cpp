#include "varnel/browser/page/varnel_browser.h"

#include "varnel/browser/page/find_bar.h"

#include <QApplication>
#include <QDebug>
#include <QLineEdit>

namespace varnel::browser {

void VarnelBrowser::openFindBar() {
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (!active || active->url.isEmpty() || BrowserState::isInternal(active->url)) {
    showSnack(QStringLiteral("Find in page works on a loaded web page."));
    return;
  }
  findBarOpen_ = true;
  findFound_.reset();
  findBar_->field()->clear();
  rebuild();
  findBar_->field()->setFocus(Qt::ShortcutFocusReason);
}

void VarnelBrowser::closeFindBar() {
  const bool keysInBar = findBar_->isAncestorOf(QApplication::focusWidget());
  findBarOpen_ = false;
  findFound_.reset();
  rebuild();
  findBar_->field()->clear();
  findBar_->field()->clearFocus();
  // Closed from the bar (its close button, a back request), the keys go back to the page that was searched.
  if (keysInBar) focusContent();
}

QCoro::Task<void> VarnelBrowser::runFind(bool forward) {
  const QPointer<VarnelBrowser> self(this);
  const QString query = findBar_->field()->text();
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (!active) co_return;
  const auto controller = controllers_.value(active->tabId);
  if (!controller) co_return;
  if (query.isEmpty()) {
    findFound_.reset();
    rebuild();
    co_return;
  }
  try {
    const nlohmann::ordered_json result =
        co_await controller->executeScript(BrowserState::findScript(query, forward));
    if (!self) co_return;
    findFound_ = result.is_boolean() && result.get<bool>();
  } catch (const std::exception& error) {
    if (!self) co_return;
    qDebug().noquote() << "Find in page failed:" << error.what();
    findFound_.reset();
  }
  rebuild();
}

}  // namespace varnel::browser
