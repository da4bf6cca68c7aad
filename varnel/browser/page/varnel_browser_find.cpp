#include "varnel/browser/page/varnel_browser.h"

#include "varnel/browser/page/find_bar.h"
#include "varnel/browser/page/tab_page_area.h"

#include <QApplication>
#include <QDebug>
#include <QLineEdit>

#include <utility>

namespace varnel::browser {

void VarnelBrowser::openFindBar() {
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (!active || active->url.isEmpty() || BrowserState::isInternal(active->url)) {
    showSnack(QStringLiteral("Find in page works on a loaded web page."));
    return;
  }
  if (QWidget* keys = QApplication::focusWidget(); !findBar_->isAncestorOf(keys)) keysBeforeFind_ = keys;
  findBarOpen_ = true;
  findFound_.reset();
  findBar_->field()->clear();
  rebuild();
  findBar_->field()->setFocus(Qt::ShortcutFocusReason);
}

void VarnelBrowser::closeFindBar() {
  QWidget* keys = QApplication::focusWidget();
  const bool keysInBar = findBar_->isAncestorOf(keys);
  // Off the bar before it hides: Qt would hand them on as if Tab were pressed, and a page given the keys by
  // Tab moves them to its first field or frame and scrolls there.
  if (keysInBar) keys->clearFocus();
  findBarOpen_ = false;
  findFound_.reset();
  rebuild();
  findBar_->field()->clear();
  // Closed from the bar (its close button, a back request), the keys go back to the page that was searched.
  if (keysInBar) giveKeysBackFromFind();
}

void VarnelBrowser::giveKeysBackFromFind() {
  const QPointer<QWidget> before = std::exchange(keysBeforeFind_, nullptr);
  // A question or an error panel the page showed keeps them, as does the field the user was typing in;
  // what is gone or hidden by now (another tab, an answered question) hands them to the page shown.
  if (before && before->isVisible() && before->isEnabled() && pageArea_->isAncestorOf(before)) {
    before->setFocus(Qt::OtherFocusReason);
    return;
  }
  focusContent();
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
