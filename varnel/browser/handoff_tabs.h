#pragma once

#include "foundation/async/timer_source.h"
#include "varnel/services/automation_handoff.h"
#include "varnel_core/browser_tab.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace varnel::browser {

// What saving and reopening a set of tabs needs of the browser page.
class HandoffHost {
 public:
  virtual ~HandoffHost() = default;

  virtual bool mounted() const = 0;
  // In strip order.
  virtual QList<BrowserTab> tabs() const = 0;
  virtual bool hasLiveView(const QString& tabId) const = 0;
  virtual QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) = 0;
  // Opens a regular tab, which becomes the active one, and gives its id.
  virtual QCoro::Task<QString> createTab(QString url, QString title) = 0;
  // While an agent task runs, the tab it works in becomes `tabId`.
  virtual void followWithAgent(const QString& tabId) = 0;
};

// The open regular web tabs with how far each was read, and their reopening in the saved order.
class HandoffTabs {
 public:
  static constexpr int kMaxTabs = 20;
  static constexpr double kMaxScroll = 1000000;

  // The first 20 regular tabs with a web address, each with its page's scroll offset (0 when the page
  // cannot say).
  static QCoro::Task<QList<services::AutomationHandoffTab>> capture(std::shared_ptr<HandoffHost> host);
  // Opens the handoff's first 20 tabs one after another and scrolls each back to its place. Raises
  // StateError "This handoff contains an invalid URL." at the first address that is not a web page;
  // the tabs opened before it stay.
  static QCoro::Task<> restore(std::shared_ptr<HandoffHost> host, services::AutomationHandoff handoff,
                               foundation::async::TimerSource& timers);
};

}  // namespace varnel::browser
