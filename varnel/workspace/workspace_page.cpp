/*
 * Switches the workspace panel between a connect view and a session view with explorer, editor and
 * terminal. The notifier's state drives everything: each change reaches apply(), which builds the
 * session view on the first connected state and destroys it on the first disconnected one. Buttons
 * only call the notifier and wait for the resulting state. The split between explorer and editor
 * follows the width of the top-level window, which the page watches through an event filter.
 */
#include "varnel/workspace/workspace_page.h"

#include "foundation/async/spawn.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel/workspace/code_editor.h"
#include "varnel/workspace/file_explorer.h"
#include "varnel/workspace/terminal_widget.h"
#include "varnel/workspace/workspace_button.h"
#include "varnel/workspace/workspace_glyphs.h"
#include "varnel/workspace/workspace_notifier.h"
#include "varnel/workspace/workspace_rules.h"
#include "varnel_design/kit/icon_button.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>

namespace varnel::workspace {

WorkspacePage::WorkspacePage(std::shared_ptr<WorkspaceNotifier> notifier, std::function<void()> askAi,
                             QWidget* parent)
    : QWidget(parent), notifier_(std::move(notifier)), askAi_(std::move(askAi)) {
  setObjectName(QStringLiteral("devtools-workspace"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(12, 6, 8, 6);
  bar->setSpacing(8);
  bar->addWidget(devtools::kit::label(QStringLiteral("Workspace"), 14, QFont::DemiBold, this));
  bar->addStretch(1);
  badge_ = devtools::kit::label(QStringLiteral("Connected"), 11, QFont::DemiBold, this);
  badge_->setObjectName(QStringLiteral("workspace-connected-badge"));
  badge_->setStyleSheet(
      QStringLiteral("QLabel { color: #1e8e3e; background: #e6f4ea; border-radius: 8px; "
                     "padding: 2px 8px; }"));
  bar->addWidget(badge_);
  disconnect_ = new design::IconButton(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        paintWorkspaceGlyph(painter, WorkspaceGlyph::power, box, color);
      },
      QStringLiteral("Disconnect"), QSize(28, 28), this);
  disconnect_->setObjectName(QStringLiteral("workspace-disconnect"));
  disconnect_->setGlyphSize(18);
  connect(disconnect_, &QAbstractButton::clicked, this, [this] { notifier_->disconnect(); });
  bar->addWidget(disconnect_);
  column->addLayout(bar);
  column->addWidget(devtools::kit::divider(Qt::Horizontal, this));

  auto* bodyHost = new QWidget(this);
  body_ = new QStackedLayout(bodyHost);
  // The connect view is built once and kept for the page's lifetime, unlike the session view.
  connectView_ = buildConnectView();
  body_->addWidget(connectView_);
  column->addWidget(bodyHost, 1);

  subscription_ = notifier_->listen([this](const WorkspaceState& state) { apply(state); });
  // Shows the state as it is now: the notifier can already hold an open session when the page is
  // created.
  apply(notifier_->state());
}

// The listener captures this page, and the shared notifier can outlive it, so the subscription
// must end here.
WorkspacePage::~WorkspacePage() { subscription_.cancel(); }

QWidget* WorkspacePage::buildConnectView() {
  auto* view = new QWidget(this);
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  column->addStretch(1);
  column->addWidget(
      devtools::kit::glyphIcon(devtools::DevToolsGlyph::code, 48, view, devtools::kit::muted(this)), 0,
      Qt::AlignHCenter);
  connectError_ = devtools::kit::label(QString(), 13, QFont::Normal, view);
  connectError_->setObjectName(QStringLiteral("workspace-connect-error"));
  connectError_->setAlignment(Qt::AlignCenter);
  connectError_->setWordWrap(true);
  QPalette palette = connectError_->palette();
  palette.setColor(QPalette::WindowText, devtools::kit::errorColor(this));
  connectError_->setPalette(palette);
  column->addWidget(connectError_);
  connect_ = new WorkspaceButton(WorkspaceButton::Look::filled, WorkspaceGlyph::link,
                                 QStringLiteral("Connect Workspace"), view);
  connect_->setObjectName(QStringLiteral("workspace-connect"));
  // connect() on the notifier is a coroutine, so it is spawned rather than called plainly; its
  // outcome comes back through apply().
  connect(connect_, &QAbstractButton::clicked, this,
          [this] { foundation::spawn(notifier_->connect(), QStringLiteral("Connecting the workspace")); });
  column->addWidget(connect_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return view;
}

void WorkspacePage::apply(const WorkspaceState& state) {
  const bool connected = state.connection.has_value();
  badge_->setVisible(connected);
  disconnect_->setVisible(connected);
  if (!connected) {
    // Harmless to repeat: this branch also runs for the connecting and error states, when there is
    // no session view to drop.
    dropSession();
    connectError_->setVisible(state.error.has_value());
    connectError_->setText(state.error.value_or(QString()));
    connect_->setBusy(state.isConnecting);
    // Disabling the button while a connect is running keeps a second click from starting another
    // one.
    connect_->setEnabled(!state.isConnecting);
    connect_->setLabel(state.isConnecting ? QStringLiteral("Connecting...")
                                          : QStringLiteral("Connect Workspace"));
    body_->setCurrentWidget(connectView_);
    return;
  }
  if (!session_) buildSession();
  explorer_->setState(state);
  editor_->setState(state);
  terminal_->setState(state);
  // Made current only after the three parts have received the state, so a new session view does
  // not appear empty first.
  body_->setCurrentWidget(session_);
}

void WorkspacePage::buildSession() {
  session_ = new QWidget(this);
  session_->setObjectName(QStringLiteral("workspace-session"));
  auto* column = new QVBoxLayout(session_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  split_ = new QBoxLayout(QBoxLayout::LeftToRight);
  split_->setSpacing(0);
  explorer_ = new FileExplorer(notifier_, session_);
  editor_ = new CodeEditor(notifier_, askAi_, session_);
  splitDivider_ = devtools::kit::divider(Qt::Vertical, session_);
  split_->addWidget(explorer_);
  split_->addWidget(splitDivider_);
  split_->addWidget(editor_);
  column->addLayout(split_, 1);
  column->addWidget(devtools::kit::divider(Qt::Horizontal, session_));
  terminal_ = new TerminalWidget(notifier_, session_);
  terminal_->setFixedHeight(kTerminalHeight);
  column->addWidget(terminal_);
  body_->addWidget(session_);
  // Must come last, since it works on the split, the divider, the explorer and the editor created
  // above.
  arrange();
}

// Deleting the session widget also deletes its layouts and children, so every pointer into it is
// reset here. arrange() and apply() rely on these null values to tell that there is no session.
void WorkspacePage::dropSession() {
  if (!session_) return;
  body_->removeWidget(session_);
  // The member is already null while the destructor runs, so code reached from there sees no
  // half-destroyed session.
  delete std::exchange(session_, nullptr);
  split_ = nullptr;
  splitDivider_ = nullptr;
  explorer_ = nullptr;
  editor_ = nullptr;
  terminal_ = nullptr;
}

void WorkspacePage::arrange() {
  // Measures the whole window, not the page, so the arrangement does not depend on how much room
  // the panel itself gets.
  wide_ = isWideWorkspace(window()->width());
  if (!split_) return;
  split_->setDirection(wide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Parts that stand side by side are separated by a vertical line one pixel wide, stacked ones by
  // a horizontal line one pixel high.
  splitDivider_->setFrameShape(wide_ ? QFrame::VLine : QFrame::HLine);
  splitDivider_->setMinimumSize(wide_ ? QSize(1, 0) : QSize(0, 1));
  splitDivider_->setMaximumSize(wide_ ? QSize(1, QWIDGETSIZE_MAX) : QSize(QWIDGETSIZE_MAX, 1));
  if (wide_) {
    // A fixed width sets both the minimum and the maximum, so the narrow arrangement has to lift
    // both or the explorer would keep its old width.
    explorer_->setFixedWidth(kExplorerWidth);
  } else {
    explorer_->setMinimumWidth(0);
    explorer_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  // Side by side, the editor takes all the spare width. Stacked, the height is shared 2 to 3,
  // roughly 200 and 300 of 500 pixels.
  split_->setStretchFactor(explorer_, wide_ ? 0 : 2);
  split_->setStretchFactor(editor_, wide_ ? 1 : 3);
}

void WorkspacePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The page can be shown in a different window than before, so the filter moves from the old
  // window to the new one.
  if (watchedWindow_ != window()) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
  }
  arrange();
}

bool WorkspacePage::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed: the base class result is returned, so the window still handles its
  // own resize.
  if (watched == watchedWindow_ && event->type() == QEvent::Resize) arrange();
  return QWidget::eventFilter(watched, event);
}

}  // namespace varnel::workspace
