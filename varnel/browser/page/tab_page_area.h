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

  // Lays `line` over the top edge of whichever page is shown, at the page's width: a thin line there hides
  // nothing the user clicks, and a load that starts or ends never moves the page.
  void setLoadingLine(QWidget* line);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void show(QWidget* page);
  void placeLoadingLine();

  engine::Messenger* messenger_;
  engine::ViewRegistry* registry_;
  QStackedLayout* pages_ = nullptr;
  QWidget* progressPage_ = nullptr;
  QWidget* emptyPage_ = nullptr;
  QPointer<HomePage> homePage_;
  QHash<QString, TabWebView*> views_;
  QPointer<QWidget> loadingLine_;
};

}  // namespace varnel::browser
