#pragma once

#include "foundation/subscription.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/favicon_source.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace varnel::browser {

// The AI context sheet laid over the whole panel: which open tabs the assistant may read. It shows and
// edits the tab manager's set of context tabs, so the choice outlives it; only "Done" closes it.
class AiTabContextSelector : public QWidget {
  Q_OBJECT

 public:
  AiTabContextSelector(TabManagerPtr tabs, services::FaviconSource* favicons, std::function<void()> onClose,
                       QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild(const TabManagerState& state);
  void place();

  TabManagerPtr tabs_;
  QPointer<services::FaviconSource> favicons_;
  std::function<void()> onClose_;
  QWidget* sheet_;
  QWidget* content_ = nullptr;
  QVBoxLayout* contentColumn_;
  foundation::Subscription subscription_;
};

}  // namespace varnel::browser
