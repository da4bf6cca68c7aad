#include "plugins/webview/full_screen_window.h"

#include "plugins/webview/composition/window_composition.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <optional>

namespace plugins::webview {

namespace {

// Moving a page to another view hides the view it leaves, and Qt hands the keys of a hidden view on as if
// Tab were pressed: the page would get a Tab key press, which moves its focus to the next field or out of
// the page and counts as the user's action. The keys are taken off first; the page keeps its own focus.
void takeKeysFrom(QWidget* view) {
  QWidget* keys = QApplication::focusWidget();
  if (keys && (keys == view || view->isAncestorOf(keys))) keys->clearFocus();
}

// Coming back to the browser window ends the full screen at once, while the user, who last saw the page on
// the whole screen, may already be pressing Escape to leave it. The browser window would take that Escape
// as its own and take the keys off the page: it is dropped when it is the next key pressed there. Any other
// key or a click first means the user has moved on; not the click that brought them back, which the window
// manager hands on to the window once it is in front, often after the full screen has already ended. That
// click is known by where it lands: where the pointer was when the user came back.
class EscapeAfterComingBack : public QObject {
 public:
  EscapeAfterComingBack(QWindow* browserWindow, QPoint cameBackAt)
      : QObject(browserWindow), comingBackClick_(cameBackAt) {
    browserWindow->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress) {
      const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
      if (comingBackClick_ && (at - QPointF(*comingBackClick_)).manhattanLength() <
                                  QGuiApplication::styleHints()->startDragDistance()) {
        comingBackClick_.reset();
      } else {
        deleteLater();
      }
    } else if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
      const auto* press = static_cast<QKeyEvent*>(event);
      if (press->key() != Qt::Key_Escape || press->modifiers() != Qt::NoModifier) {
        if (type == QEvent::KeyPress) deleteLater();
        return QObject::eventFilter(watched, event);
      }
      event->accept();
      if (type == QEvent::KeyPress) deleteLater();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::optional<QPoint> comingBackClick_;
};

}  // namespace

FullScreenWindow::FullScreenWindow(QWebEngineView* embedded, const QString& host)
    : QWidget(nullptr),
      view_(new QWebEngineView(this)),
      notice_(new FullScreenNotice(host, this)),
      embedded_(embedded) {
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

  if (QWidget* browser = embedded_->window(); browser->windowHandle()) {
    browserWindow_ = browser->windowHandle();
    // Ahead of the browser's own shortcuts, which see the key only after its window.
    browserWindow_->installEventFilter(this);
  }
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FullScreenWindow::followFocusWindow);
  // The pointer's moves go to the page, wherever on the screen: the notice follows them all.
  qApp->installEventFilter(this);

  takeKeysFrom(embedded_);
  view_->setPage(embedded_->page());
  // Full screen on the screen that shows the browser window.
  if (QScreen* screen = embedded_->screen()) {
    setGeometry(screen->geometry());
  }
  showFullScreen();
  activateWindow();
  view_->setFocus(Qt::ActiveWindowFocusReason);
  notice_->showNow();
}

FullScreenWindow::~FullScreenWindow() {
  if (embedded_) {
    takeKeysFrom(view_);
    embedded_->setPage(view_->page());
    embedded_->setFocus(Qt::OtherFocusReason);
    if (QWidget* browserWindow = embedded_->window()) browserWindow->activateWindow();
  }
  if (cameBackAt_ && browserWindow_) new EscapeAfterComingBack(browserWindow_, *cameBackAt_);
}

void FullScreenWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  askPageToLeave();
}

void FullScreenWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  notice_->place();
}

bool FullScreenWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove && screen()) {
    notice_->pointerAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint(), screen()->geometry());
    return false;
  }
  const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
  if (watched != browserWindow_ || !key) return QWidget::eventFilter(watched, event);
  const auto* press = static_cast<QKeyEvent*>(event);
  if (press->key() != Qt::Key_Escape || press->modifiers() != Qt::NoModifier) return false;
  // Escape belongs to the page in full screen: the browser's own Escape waits until the page is back.
  if (event->type() == QEvent::KeyPress) askPageToLeave();
  event->accept();
  return true;
}

void FullScreenWindow::followFocusWindow(QWindow* window) {
  if (!window) return;
  if (window == windowHandle()) {
    wasInFront_ = true;
  } else if (wasInFront_ && window == browserWindow_) {
    cameBackAt_ = QCursor::pos();
    askPageToLeave();
  }
}

void FullScreenWindow::askPageToLeave() { view_->triggerPageAction(QWebEnginePage::ExitFullScreen); }

}  // namespace plugins::webview
