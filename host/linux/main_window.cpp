/*
 * Keeps the engine's view in a window that stays hidden until the app's first frame, unless a
 * hand-off raises it earlier. create() makes the native window, and startEngine() then builds the
 * engine, plugins and channels, starts the app and opens the hand-off sockets. From then on
 * caption actions, menu commands and window state pass between the mouse filter, the frame channel
 * and this window. Closing, destruction and a failed start all end in destroyEngineSide(), which
 * leaves frame_ and links_ null.
 */
#include "host/linux/main_window.h"

#include "engine/engine_start_error.h"
#include "engine/startup_timeline.h"
#include "host/hand_off_receiver.h"
#include "host/hit_test.h"
#include "host/hit_test_code.h"
#include "host/host_names.h"
#include "host/linux/system_menu.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace host::linux {

namespace {

// The resize border inside a frameless window, in logical pixels: the padded border and the sizing
// frame of a standard window at 96 DPI.
constexpr int kResizeBorder = 8;

}  // namespace

// The callbacks look up links_ and frame_ when they are called: both are still null here, and
// startEngine() fills them later.
MainWindow::MainWindow(engine::EngineProject project, RegisterPlugins registerPlugins,
                       const QStringList& handOffSocketPaths)
    : project_(std::move(project)),
      registerPlugins_(std::move(registerPlugins)),
      handOff_(
          handOffSocketPaths, [this](const BrowserLink& link) { return acceptsHandOff(link, links_.get()); },
          [this](const BrowserLink& link) { takeHandOff(link); }),
      captionInput_(
          [this](std::string_view button) {
            if (!frame_) {
              return false;
            }
            frame_->sendCaptionHover(button);
            return true;
          },
          [this](int code) { runCaptionAction(code); }),
      mouseFilter_(*this) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

MainWindow::~MainWindow() { destroyEngineSide(); }

bool MainWindow::create(const QString& title, QPoint origin, QSize size) {
  setWindowTitle(title);
  move(origin);
  resize(size);
  // The native window exists from here on, hidden; the caption filter watches it ahead of the app.
  winId();
  windowHandle()->installEventFilter(&mouseFilter_);
  hitTestHookInstalled_ = true;
  return startEngine();
}

// Plugins and channels are set up before start(), so they are in place when the app begins to run.
bool MainWindow::startEngine() {
  engine_ = std::make_unique<engine::Engine>(project_);
  if (registerPlugins_) {
    plugins_ = registerPlugins_(*engine_);
  }
  frame_ = std::make_unique<WindowFrameChannel>(engine_->hostMessenger(), *this);
  links_ = std::make_unique<BrowserLinksChannel>(engine_->hostMessenger());
  layout()->addWidget(engine_->view());
  try {
    engine_->start();
  } catch (const engine::EngineStartError& error) {
    qWarning() << "The app could not start:" << error.what();
    destroyEngineSide();
    return false;
  }
  // Listening waits for a successful start, so no later start hands a link to a window whose app
  // failed. Without a socket the window still works, hence only a warning.
  if (!handOff_.listen()) {
    qWarning() << "Later starts cannot hand links to this window: the hand-off socket is not listening.";
  }
  QPointer<MainWindow> self(this);
  engine_->firstFrame().onFirstFrame([self] {
    if (self) {
      // Installed before show(), so that eventFilter() cannot miss the first expose.
      if (self->onShown_) {
        self->windowHandle()->installEventFilter(self);
      }
      self->show();
      engine::StartupTimeline::mark(engine::startup_phase::kWindowShown);
    }
  });
  // A forced redraw of the hidden view, so that an app that only watches its root for the first paint
  // still produces a first frame.
  QTimer::singleShot(0, this, [this] {
    if (engine_ && !engine_->firstFrame().drawn() && engine_->view() != nullptr) {
      // A view with no size yet would give a null pixmap, which cannot be painted on; 0x0 becomes
      // 1x1.
      QPixmap frame(engine_->view()->size().expandedTo(QSize(1, 1)));
      engine_->view()->render(&frame);
    }
  });
  return true;
}

void MainWindow::takeHandOff(const BrowserLink& link) {
  if (receiveHandOff(link, links_.get())) {
    raiseForHandOff();
  }
}

void MainWindow::raiseForHandOff() {
  if (isMinimized()) {
    // Clears the minimized bit alone, so a window that was maximized before comes back maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
  }
  show();
  raise();
  activateWindow();
}

// The order matters: hand-offs stop first because their callbacks use links_, and the channels and
// plugins go before the engine they were set up on. It may run twice, from closeEvent() and then
// the destructor; the second run finds the pointers already empty.
void MainWindow::destroyEngineSide() {
  handOff_.stop();
  if (hitTestHookInstalled_ && windowHandle() != nullptr) {
    windowHandle()->removeEventFilter(&mouseFilter_);
  }
  hitTestHookInstalled_ = false;
  frame_.reset();
  links_.reset();
  plugins_.clear();
  engine_.reset();
}

void MainWindow::removeSystemFrame() {
  // Read before the flag changes, because setWindowFlag() hides a visible window.
  const bool visible = isVisible();
  setWindowFlag(Qt::FramelessWindowHint, true);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  // Changing the flags may replace the native window.
  winId();
  // A new native window has no filter yet. On an unchanged one Qt moves the filter to the front
  // instead of adding it twice.
  windowHandle()->installEventFilter(&mouseFilter_);
  if (visible) {
    show();
  }
}

void MainWindow::runCaptionAction(int code) {
  switch (code) {
    case kHitMinimize:
      showMinimized();
      break;
    case kHitMaximize:
      toggleMaximized();
      break;
    case kHitClose:
      // Posted, as a close request is, so that whoever asked hears back first.
      QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
      break;
    default:
      break;
  }
}

void MainWindow::toggleMaximized() {
  if (isMaximized()) {
    showNormal();
  } else {
    showMaximized();
  }
}

void MainWindow::startDragging() {
  QWindow* handle = windowHandle();
  // Where the platform cannot move the window itself, the mouse filter does so from the current
  // cursor position.
  if (handle == nullptr || !handle->startSystemMove()) {
    mouseFilter_.beginManualMove(QCursor::pos());
  }
}

void MainWindow::showSystemMenuAtCursor() { showSystemMenuAt(QCursor::pos()); }

// The chosen command is queued, so "close" does not tear down the engine side while the menu's
// callback is still running.
void MainWindow::showSystemMenuAt(QPoint globalPosition) {
  QPointer<MainWindow> self(this);
  openSystemMenu(this, globalPosition, isMaximized(), [self](const QString& command) {
    QMetaObject::invokeMethod(
        self.data(),
        [self, command] {
          if (self) {
            self->runSystemCommand(command);
          }
        },
        Qt::QueuedConnection);
  });
}

void MainWindow::runSystemCommand(const QString& command) {
  if (command == u"restore") {
    showNormal();
  } else if (command == u"move") {
    startDragging();
  } else if (command == u"size") {
    if (QWindow* handle = windowHandle()) {
      handle->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
    }
  } else if (command == u"minimize") {
    showMinimized();
  } else if (command == u"maximize") {
    showMaximized();
  } else if (command == u"close") {
    close();
  }
}

int MainWindow::hitTest(QPoint globalPosition) const {
  const QRect frame = frameGeometry();
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  HitTestGeometry geometry;
  // Right and bottom lie one past the last pixel: left 100 and width 800 give 900, where
  // QRect::right() would give 899.
  geometry.window = {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
  geometry.maximized = isMaximized() || isFullScreen();
  geometry.borderX = kResizeBorder;
  geometry.borderY = kResizeBorder;
  geometry.clientOrigin = {origin.x(), origin.y()};
  geometry.pixelRatio = devicePixelRatioF();
  if (!frame_) {
    return kHitClient;
  }
  return hitTestFrame({globalPosition.x(), globalPosition.y()}, geometry, frame_->regions(),
                      frame_->frameScale());
}

bool MainWindow::event(QEvent* event) {
  // QWidget handles the event first and its result is returned; the cases below only pass the
  // change on.
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::WindowStateChange:
    case QEvent::ActivationChange:
    case QEvent::Resize:
      if (frame_) {
        frame_->notifyStateIfChanged();
      }
      break;
    case QEvent::ScreenChangeInternal:
      if (frame_ && frame_->frameActive()) {
        frame_->setFrameScale(devicePixelRatioF());
      }
      break;
    case QEvent::WindowDeactivate:
      // The release may go to another window, so a held caption button is given up here.
      if (captionInput_.pressedButton() != kHitNowhere) {
        captionInput_.pressLost();
      }
      break;
    default:
      break;
  }
  return handled;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // onShown_ doubles as the once-only flag: the exchange below empties it.
  if (event->type() == QEvent::Expose && watched == windowHandle() && onShown_) {
    watched->removeEventFilter(this);
    // The window paints while it handles the expose: queued behind it, the callback runs once the frame
    // is on screen.
    QTimer::singleShot(0, this, [callback = std::exchange(onShown_, {})] { callback(); });
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  destroyEngineSide();
  // main() turns off quitting on the last closed window, so the event loop ends only by this
  // explicit call.
  if (quitWhenClosed_) {
    QCoreApplication::quit();
  }
}

}  // namespace host::linux
