/*
 * Shows the workspace terminal as a header with a connection dot, a read-only output pane and a
 * prompt line. Data comes in through setState(), which copies the lines and the connected flag of
 * a WorkspaceState into the widgets. Input goes out through submit(), which hands the text to the
 * notifier and does not write to the output pane itself. The widget keeps the lines it last
 * displayed, so it can tell whether the pane needs refilling.
 */
#include "varnel/workspace/terminal_widget.h"

#include "varnel/devtools/panel_kit.h"
#include "varnel/workspace/workspace_notifier.h"
#include "varnel_design/kit/icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollBar>

namespace varnel::workspace {

namespace {

class StatusDot : public QWidget {
 public:
  explicit StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }

  void setConnected(bool connected) {
    connected_ = connected;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(connected_ ? QColor(0x34, 0xa8, 0x53) : QColor(0xe5, 0x39, 0x35));
    painter.drawEllipse(QRectF(rect()));
  }

 private:
  bool connected_ = false;
};

}  // namespace

TerminalWidget::TerminalWidget(std::shared_ptr<WorkspaceNotifier> notifier, QWidget* parent)
    : QWidget(parent), notifier_(std::move(notifier)) {
  setObjectName(QStringLiteral("workspace-terminal"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout();
  header->setContentsMargins(12, 2, 4, 2);
  header->setSpacing(6);
  QLabel* title = devtools::kit::mutedLabel(QStringLiteral("TERMINAL"), 11, this);
  title->setFont(devtools::kit::mono(this, 11, QFont::DemiBold));
  header->addWidget(title);
  header->addSpacing(8);
  auto* dot = new StatusDot(this);
  // The member is a plain QWidget pointer because StatusDot exists only in this source file.
  // setState() casts it back with static_cast, which is valid only as long as a StatusDot is
  // stored here.
  dot_ = dot;
  header->addWidget(dot_);
  status_ = devtools::kit::mutedLabel(QStringLiteral("not connected"), 11, this);
  status_->setObjectName(QStringLiteral("workspace-terminal-status"));
  header->addWidget(status_);
  header->addStretch(1);
  auto* clear = devtools::kit::glyphButton(
      devtools::DevToolsGlyph::clear, QStringLiteral("Clear terminal"),
      [this] { notifier_->clearTerminal(); }, this, 26, 16);
  clear->setObjectName(QStringLiteral("workspace-terminal-clear"));
  header->addWidget(clear);
  column->addLayout(header);

  output_ = new QPlainTextEdit(this);
  output_->setObjectName(QStringLiteral("workspace-terminal-output"));
  output_->setReadOnly(true);
  output_->setFrameShape(QFrame::NoFrame);
  output_->setLineWrapMode(QPlainTextEdit::NoWrap);
  output_->setFont(devtools::kit::mono(this, 12));
  output_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  column->addWidget(output_, 1);

  auto* inputRow = new QHBoxLayout();
  inputRow->setContentsMargins(12, 2, 12, 4);
  inputRow->setSpacing(0);
  QLabel* prompt = devtools::kit::label(QStringLiteral("$ "), 12, QFont::Normal, this);
  prompt->setFont(devtools::kit::mono(this, 12));
  inputRow->addWidget(prompt);
  input_ = new QLineEdit(this);
  input_->setObjectName(QStringLiteral("workspace-terminal-input"));
  input_->setFrame(false);
  input_->setFont(devtools::kit::mono(this, 12));
  connect(input_, &QLineEdit::returnPressed, this, [this] { submit(); });
  inputRow->addWidget(input_, 1);
  column->addLayout(inputRow);

  // One animation object is reused for every scroll and drives the "value" property of the
  // output's vertical scroll bar.
  scroll_ = new QPropertyAnimation(output_->verticalScrollBar(), "value", this);
  scroll_->setDuration(200);
  scroll_->setEasingCurve(QEasingCurve::OutCubic);
}

void TerminalWidget::setState(const WorkspaceState& state) {
  static_cast<StatusDot*>(dot_)->setConnected(state.terminalConnected);
  status_->setText(state.terminalConnected ? QStringLiteral("connected") : QStringLiteral("not connected"));
  // States also arrive for changes that have nothing to do with the terminal. Comparing first
  // avoids setPlainText(), which rebuilds the document and would drop the user's text selection.
  if (state.terminalOutput != shownLines_) {
    shownLines_ = state.terminalOutput;
    output_->setPlainText(shownLines_.join(u'\n'));
  }
  scrollToEnd();
}

void TerminalWidget::submit() {
  const QString text = input_->text();
  // Trimming serves only this test: a blank line is ignored and stays in the field, while any
  // other text is sent with its spaces as typed.
  if (text.trimmed().isEmpty()) return;
  // A refused line is answered with a hint in the output, and the input is cleared in both cases.
  if (!notifier_->sendTerminalInput(text)) notifier_->addTerminalOutput(WorkspaceNotifier::kNoTerminalLine);
  input_->clear();
  scrollToEnd();
}

void TerminalWidget::scrollToEnd() {
  if (!output_->isVisible()) return;
  QScrollBar* bar = output_->verticalScrollBar();
  // start() does nothing on a running animation, so it is stopped first. If the bar is at 70 on
  // its way to 100 and the maximum grows to 110, the new run goes from 70 to 110.
  scroll_->stop();
  scroll_->setStartValue(bar->value());
  scroll_->setEndValue(bar->maximum());
  scroll_->start();
}

}  // namespace varnel::workspace
