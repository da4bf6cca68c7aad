#include "plugins/webview/full_screen_window.h"

#include "plugins/webview/composition/window_composition.h"

#include <QAction>
#include <QCloseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace plugins::webview {

FullScreenWindow::FullScreenWindow(QWebEngineView* embedded)
    : QWidget(nullptr), view_(new QWebEngineView(this)), embedded_(embedded) {
  setObjectName(kObjectName);
  prepareWindowForWebViews(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->setContextMenuPolicy(Qt::NoContextMenu);

  auto* leave = new QAction(this);
  leave->setShortcut(Qt::Key_Escape);
  leave->setShortcutContext(Qt::WindowShortcut);
  connect(leave, &QAction::triggered, this, &FullScreenWindow::askPageToLeave);
  addAction(leave);

  view_->setPage(embedded_->page());
  // Full screen on the screen that shows the browser window.
  if (QScreen* screen = embedded_->screen()) {
    setGeometry(screen->geometry());
  }
  showFullScreen();
  activateWindow();
  view_->setFocus(Qt::ActiveWindowFocusReason);
}

FullScreenWindow::~FullScreenWindow() {
  if (embedded_) {
    embedded_->setPage(view_->page());
    embedded_->setFocus(Qt::OtherFocusReason);
    if (QWidget* browserWindow = embedded_->window()) browserWindow->activateWindow();
  }
}

void FullScreenWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  askPageToLeave();
}

void FullScreenWindow::askPageToLeave() { view_->triggerPageAction(QWebEnginePage::ExitFullScreen); }

}  // namespace plugins::webview
