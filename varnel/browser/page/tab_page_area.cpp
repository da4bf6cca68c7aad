/*
 * Keeps the browser's pages in one stacked layout and switches between them. Views are stored by
 * tab id and made only in keepViews, so that call has to come before showView can find a tab's
 * view. Each show method ends in the private show, which also puts the loading line back on top.
 */
#include "varnel/browser/page/tab_page_area.h"

#include "varnel/browser/home/home_page.h"
#include "varnel_design/kit/progress_ring.h"

#include <QSet>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <utility>

namespace varnel::browser {

TabPageArea::TabPageArea(engine::Messenger* messenger, engine::ViewRegistry* views, QWidget* parent)
    : QWidget(parent), messenger_(messenger), registry_(views) {
  setObjectName(QStringLiteral("page-area"));
  pages_ = new QStackedLayout(this);
  progressPage_ = new QWidget(this);
  progressPage_->setObjectName(QStringLiteral("page-progress"));
  auto* centre = new QVBoxLayout(progressPage_);
  centre->addWidget(new design::ProgressRing(32, 3, progressPage_), 0, Qt::AlignCenter);
  // The first widget added to a stacked layout becomes its current one, so the progress page shows
  // until another page is chosen.
  pages_->addWidget(progressPage_);
  emptyPage_ = new QWidget(this);
  emptyPage_->setObjectName(QStringLiteral("page-empty"));
  pages_->addWidget(emptyPage_);
}

HomePage* TabPageArea::homePage() const { return homePage_; }

QWidget* TabPageArea::current() const { return pages_->currentWidget(); }

void TabPageArea::keepViews(const QList<BrowserTab>& live, const ConfigFor& configFor) {
  QSet<QString> kept;
  for (const BrowserTab& tab : live) {
    kept.insert(tab.tabId);
    if (TabWebView* view = views_.value(tab.tabId)) {
      // An existing view is kept and only gets the new configuration, so its page is not lost when
      // the tabs change.
      view->setConfig(configFor(tab));
    } else {
      auto* created = new TabWebView(configFor(tab), messenger_, *registry_, this);
      created->setObjectName(QStringLiteral("engine-") + tab.tabId);
      views_.insert(tab.tabId, created);
      pages_->addWidget(created);
    }
  }
  // The list from keys() is a copy, so taking entries out of the map inside the loop does not
  // disturb it.
  for (const QString& id : views_.keys()) {
    if (kept.contains(id)) continue;
    // The view leaves the page and releases its controller; the registry keeps the entry until the tab
    // gets a new view or closes.
    TabWebView* view = views_.take(id);
    pages_->removeWidget(view);
    delete view;
  }
}

void TabPageArea::releaseView(const QString& tabId) {
  // The tab has no view in the map from here on, although the widget lives until control returns
  // to the event loop.
  if (TabWebView* view = views_.take(tabId)) {
    pages_->removeWidget(view);
    view->deleteLater();
  }
}

void TabPageArea::deleteViews() {
  // The map is emptied before the first delete, so a lookup made while a view goes finds none
  // instead of a deleted one.
  for (TabWebView* view : std::exchange(views_, {})) delete view;
}

void TabPageArea::showProgress() { show(progressPage_); }

void TabPageArea::showEmpty() { show(emptyPage_); }

void TabPageArea::showView(const QString& tabId) {
  TabWebView* view = views_.value(tabId);
  show(view ? static_cast<QWidget*>(view) : emptyPage_);
}

void TabPageArea::showHome(const MakeHomePage& make) {
  // The pointer clears itself if the home page is destroyed, and the next call then makes a new
  // one.
  if (!homePage_) {
    homePage_ = make(this);
    homePage_->setObjectName(QStringLiteral("home-page"));
    pages_->addWidget(homePage_);
  }
  show(homePage_);
}

void TabPageArea::setLoadingLine(QWidget* line) {
  loadingLine_ = line;
  line->setParent(this);
  placeLoadingLine();
}

void TabPageArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeLoadingLine();
}

void TabPageArea::placeLoadingLine() {
  if (!loadingLine_) return;
  // The line keeps its own height: 3 pixels high in an area 800 wide, it covers 0, 0, 800, 3.
  loadingLine_->setGeometry(0, 0, width(), loadingLine_->height());
  loadingLine_->raise();
}

void TabPageArea::show(QWidget* page) {
  if (pages_->currentWidget() != page) pages_->setCurrentWidget(page);
  // The page shown comes to the top of the stack: the line stays over it.
  placeLoadingLine();
}

}  // namespace varnel::browser
