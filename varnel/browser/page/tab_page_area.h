#pragma once

#include "engine/messenger.h"
#include "engine/view_registry.h"
#include "varnel/browser/widgets/tab_web_view.h"
#include "varnel_core/browser_tab.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace varnel::browser {

class HomePage;

// The area under the toolbar: one live web view per tab that keeps its page, the shared home page, a
// progress page while the session is restored and an empty page for a tab with nothing to show yet.
// It shows one of them at a time.
class TabPageArea : public QWidget {
 public:
  using ConfigFor = std::function<TabWebViewConfig(const BrowserTab& tab)>;
  using MakeHomePage = std::function<HomePage*(QWidget* parent)>;

  TabPageArea(engine::Messenger* messenger, engine::ViewRegistry* views, QWidget* parent);

  TabWebView* view(const QString& tabId) const { return views_.value(tabId); }
  HomePage* homePage() const;
  QWidget* current() const;

  // Gives each of `live` its view, with its configuration built anew, and drops the views of other tabs.
  void keepViews(const QList<BrowserTab>& live, const ConfigFor& configFor);
  // The view of a closed tab goes once the event that closed it is over.
  void releaseView(const QString& tabId);
  // Deletes every view at once, for a page that is going.
  void deleteViews();

  void showProgress();
  void showEmpty();
  // The active tab's view; the empty page while it has none.
  void showView(const QString& tabId);
  // The home page, made on first use.
  void showHome(const MakeHomePage& make);

  // Lays `top` over the top of the page and `bottom` over its bottom, at the page's width and the height
  // of the bars shown, above whichever page is shown: what the browser shows there of its own accord
  // never pushes the page or shrinks it under the pointer.
  void setBars(QWidget* top, QWidget* bottom);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show(QWidget* page);
  void placeBars();

  engine::Messenger* messenger_;
  engine::ViewRegistry* registry_;
  QStackedLayout* pages_ = nullptr;
  QWidget* progressPage_ = nullptr;
  QWidget* emptyPage_ = nullptr;
  QPointer<HomePage> homePage_;
  QHash<QString, TabWebView*> views_;
  QPointer<QWidget> topBars_;
  QPointer<QWidget> bottomBars_;
};

}  // namespace varnel::browser
