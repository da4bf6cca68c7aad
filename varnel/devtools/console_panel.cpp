/*
 * Shows the console lines and runs what is typed below them. messages_ is the browser's latest
 * list, log_ holds the lines taken over from it plus the console's own, and views_ has one widget
 * per line in the same order. New messages, commands and filter changes end in refreshList(),
 * which brings views_ in step with log_; changes of mode, pause and running state end in
 * refreshInput(). Pausing holds back only log_.sync(), so commands and their answers still appear.
 */
#include "varnel/devtools/console_panel.h"

#include "foundation/async/spawn.h"
#include "foundation/errors.h"
#include "varnel/devtools/console_entry_view.h"
#include "varnel/devtools/devtools_button.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel/devtools/swap_area.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/progress_ring.h"
#include "varnel_design/kit/text_scale.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace varnel::devtools {

namespace {

// The positions are the values of ConsoleLog::LevelFilter, to and from which the combo box index
// is cast.
const QStringList kLevels = {QStringLiteral("All levels"), QStringLiteral("Errors"),
                             QStringLiteral("Warnings"), QStringLiteral("Info")};

}  // namespace

ConsolePanel::ConsolePanel(ConsoleMessages messages, PanelServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), messages_(std::move(messages)) {
  setObjectName(QStringLiteral("devtools-console"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new QScrollArea(this);
  bar->setFrameShape(QFrame::NoFrame);
  bar->setWidgetResizable(true);
  bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  bar->setFixedHeight(46);
  auto* barRow = new QWidget(bar);
  auto* tools = new QHBoxLayout(barRow);
  tools->setContentsMargins(8, 4, 8, 4);
  tools->setSpacing(8);
  auto* clear = kit::glyphButton(
      DevToolsGlyph::clear, QStringLiteral("Clear console"),
      [this] {
        log_.clear();
        refreshList();
      },
      barRow);
  clear->setObjectName(QStringLiteral("console-clear"));
  tools->addWidget(clear);
  level_ = new QComboBox(barRow);
  level_->setObjectName(QStringLiteral("console-level"));
  level_->addItems(kLevels);
  // Connected after the items are in: filling an empty combo box changes its index, and the
  // handler would call refreshList() before lines_ and body_ exist.
  connect(level_, &QComboBox::currentIndexChanged, this, [this](int index) {
    setLevelFilter(index < 0 ? ConsoleLog::LevelFilter::all : static_cast<ConsoleLog::LevelFilter>(index));
  });
  tools->addWidget(level_);
  pause_ = new DevToolsButton(DevToolsButton::Look::outlined, DevToolsGlyph::pause,
                              QStringLiteral("Pause display"), barRow);
  pause_->setObjectName(QStringLiteral("console-pause"));
  pause_->setCheckable(true);
  connect(pause_, &QAbstractButton::toggled, this, [this](bool on) { setPaused(on); });
  tools->addWidget(pause_);
  tools->addStretch(1);
  bar->setWidget(barRow);
  column->addWidget(bar);

  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("console-filter"));
  filter_->setPlaceholderText(QStringLiteral("Filter console"));
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    query_ = text.toLower();
    refreshList();
  });
  auto* filterRow = new QHBoxLayout();
  filterRow->setContentsMargins(8, 0, 8, 6);
  filterRow->addWidget(kit::glyphIcon(DevToolsGlyph::search, 16, this, kit::muted(this)));
  filterRow->addWidget(filter_, 1);
  column->addLayout(filterRow);
  column->addWidget(kit::divider(Qt::Horizontal, this));

  body_ = new SwapArea(this);
  lines_ = new QScrollArea(body_);
  lines_->setObjectName(QStringLiteral("console-lines"));
  lines_->setFrameShape(QFrame::NoFrame);
  lines_->setWidgetResizable(true);
  lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget(lines_);
  linesLayout_ = new QVBoxLayout(list);
  linesLayout_->setContentsMargins(0, 0, 0, 0);
  linesLayout_->setSpacing(0);
  // This stretch stays the last item; refreshList() inserts views in front of it, so a few lines
  // stay at the top.
  linesLayout_->addStretch(1);
  lines_->setWidget(list);
  body_->addKept(lines_);
  column->addWidget(body_, 1);
  column->addWidget(kit::divider(Qt::Horizontal, this));

  auto* inputRow = new QHBoxLayout();
  inputRow->setContentsMargins(8, 6, 8, 6);
  inputRow->setSpacing(8);
  mode_ = new DevToolsButton(DevToolsButton::Look::tinted, std::nullopt, QString(), this);
  mode_->setObjectName(QStringLiteral("console-mode-toggle"));
  mode_->setMinimumFace(QSize(40, 28));
  connect(mode_, &QAbstractButton::clicked, this, [this] { setAssistantMode(!assistantMode_); });
  inputRow->addWidget(mode_);
  input_ = new QLineEdit(this);
  input_->setObjectName(QStringLiteral("console-input"));
  input_->setFrame(false);
  connect(input_, &QLineEdit::returnPressed, this, &ConsolePanel::submit);
  inputRow->addWidget(input_, 1);
  progress_ = new design::ProgressRing(18, 2, this);
  progress_->setObjectName(QStringLiteral("console-running"));
  inputRow->addWidget(progress_);
  send_ = kit::glyphButton(
      DevToolsGlyph::play, QString(), [this] { submit(); }, this);
  send_->setObjectName(QStringLiteral("console-send"));
  inputRow->addWidget(send_);
  column->addLayout(inputRow);

  log_.sync(messages_);
  refreshList();
  refreshInput();
}

// While paused the new list is only stored, and setPaused(false) then syncs once with the latest.
// A message that entered and left the browser's list in between is not shown.
void ConsolePanel::setMessages(ConsoleMessages messages) {
  messages_ = std::move(messages);
  if (paused_) return;
  log_.sync(messages_);
  refreshList();
}

void ConsolePanel::setPaused(bool paused) {
  // setChecked() below can emit toggled, which calls this again; with paused_ already set the
  // second call ends here.
  if (paused == paused_) return;
  paused_ = paused;
  pause_->setChecked(paused);
  if (!paused) {
    log_.sync(messages_);
    refreshList();
  }
  refreshInput();
}

void ConsolePanel::setAssistantMode(bool assistant) {
  assistantMode_ = assistant;
  refreshInput();
}

void ConsolePanel::setLevelFilter(ConsoleLog::LevelFilter level) {
  // Set before the combo box is moved: its signal calls this method again, now with a matching
  // index, so the recursion stops after one level. A choice by the user arrives with the index
  // already right.
  levelFilter_ = level;
  if (level_->currentIndex() != static_cast<int>(level)) level_->setCurrentIndex(static_cast<int>(level));
  refreshList();
}

void ConsolePanel::submit() {
  const QString command = input_->text().trimmed();
  if (command.isEmpty() || running_) return;
  input_->clear();
  if (assistantMode_) {
    services_.askAi(command);
    return;
  }
  foundation::spawn(run(command), QStringLiteral("Running console JavaScript"));
}

// Takes the command by value because the coroutine outlives submit() and its local string.
QCoro::Task<> ConsolePanel::run(QString command) {
  const QPointer<ConsolePanel> self(this);
  // The field is disabled while the page answers, which takes its focus; the next command is typed
  // straight after the answer.
  const bool typing = input_->hasFocus();
  running_ = true;
  log_.append(QStringLiteral("input"), QStringLiteral("> ") + command);
  refreshList();
  refreshInput();
  // A local of the coroutine, so the handlers can fill it even if the panel is gone; members are
  // touched only after the check of self.
  std::optional<QString> raised;
  JsAnswer answer;
  try {
    answer = co_await services_.evaluateInPage(command);
  } catch (const foundation::UserError& error) {
    raised = error.message();
  } catch (const std::exception& error) {
    raised = QString::fromUtf8(error.what());
  }
  if (!self) co_return;
  if (raised) {
    log_.append(QStringLiteral("error"), *raised);
  } else {
    // An answer without a value is shown as undefined.
    log_.append(QStringLiteral("result"), answer.value_or(QStringLiteral("undefined")));
  }
  // Cleared before refreshInput(), which then enables the field again; a disabled field could not
  // take the focus back.
  running_ = false;
  refreshList();
  refreshInput();
  if (typing) input_->setFocus();
  scrollToBottom();
}

void ConsolePanel::refreshList() {
  // Lines only leave from the front (the cap) or all at once (clear), and arrive at the end: the views
  // keep the order of the lines.
  QSet<const ConsoleMessage*> kept;
  for (const ConsoleMessagePtr& entry : log_.entries()) kept.insert(entry.get());
  // Deletes the views whose line has left the log. Each view holds its message, so an address
  // cannot be reused for another line while the view exists.
  for (auto it = views_.begin(); it != views_.end();) {
    if (kept.contains((*it)->message().get())) {
      ++it;
      continue;
    }
    delete *it;
    it = views_.erase(it);
  }
  // With the front gone, views_ matches the start of the log and only the tail lacks views: if 3
  // of 1000 lines were dropped and 3 added, 997 views remain and the loop makes those at 997 to
  // 999.
  for (qsizetype at = views_.size(); at < log_.entries().size(); ++at) {
    auto* view = new ConsoleEntryView(log_.entries()[at], services_, lines_->widget());
    linesLayout_->insertWidget(linesLayout_->count() - 1, view);
    views_.append(view);
  }
  const ConsoleMessages shown = log_.visible(levelFilter_, query_);
  QSet<const ConsoleMessage*> visible;
  for (const ConsoleMessagePtr& entry : shown) visible.insert(entry.get());
  // Filtered lines are hidden, not deleted: the loop above starts at views_.size(), which needs a
  // view for each line, shown or not.
  for (ConsoleEntryView* view : views_) view->setVisible(visible.contains(view->message().get()));
  if (!shown.isEmpty()) {
    note_.clear();
    body_->showKept(lines_);
    return;
  }
  note_ = log_.entries().isEmpty() ? QStringLiteral("Console is ready.\nPage messages will appear here.")
                                   : QStringLiteral("No messages match this filter.");
  body_->showPassing(kit::centredNote(note_, body_));
}

// Sets the input row and the pause button from assistantMode_, running_ and paused_, so a change
// of one of them has to be followed by this call.
void ConsolePanel::refreshInput() {
  mode_->setLabel(assistantMode_ ? QStringLiteral("AI") : QStringLiteral("JS"));
  mode_->setToolTip(assistantMode_ ? QStringLiteral("Switch to JavaScript")
                                   : QStringLiteral("Switch to Ask Olvek"));
  input_->setPlaceholderText(assistantMode_ ? QStringLiteral("Ask Olvek…")
                                            : QStringLiteral("Enter JavaScript…"));
  input_->setFont(assistantMode_ ? design::TextScale::font(this, 13) : kit::mono(this, 13));
  input_->setEnabled(!running_);
  progress_->setVisible(running_);
  send_->setVisible(!running_);
  const DevToolsGlyph glyph = assistantMode_ ? DevToolsGlyph::arrowUp : DevToolsGlyph::play;
  send_->setGlyph([glyph](QPainter& painter, const QRectF& box, const QColor& color) {
    paintDevToolsGlyph(painter, glyph, box, color);
  });
  const QString tip = assistantMode_ ? QStringLiteral("Ask Olvek") : QStringLiteral("Run JavaScript");
  send_->setToolTip(tip);
  send_->setAccessibleName(tip);
  pause_->setGlyph(paused_ ? DevToolsGlyph::play : DevToolsGlyph::pause);
  pause_->setLook(paused_ ? DevToolsButton::Look::tinted : DevToolsButton::Look::outlined);
}

void ConsolePanel::scrollToBottom() {
  // Waits for the event loop so that the layout can take in the new line first; read at once,
  // maximum() could still be the old end. With the panel as context, the call is dropped if the
  // panel is deleted before.
  QTimer::singleShot(0, this, [this] {
    if (QScrollBar* bar = lines_->verticalScrollBar()) bar->setValue(bar->maximum());
  });
}

QList<ConsoleEntryView*> ConsolePanel::shownEntries() const {
  QList<ConsoleEntryView*> shown;
  for (ConsoleEntryView* view : views_) {
    // isHidden() is true for views hidden by the filter; isVisible() would also be false while the
    // panel itself is not on screen.
    if (!view->isHidden()) shown.append(view);
  }
  return shown;
}

QString ConsolePanel::shownNote() const { return note_; }

}  // namespace varnel::devtools
