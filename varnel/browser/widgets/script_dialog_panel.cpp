#include "varnel/browser/widgets/script_dialog_panel.h"

#include "foundation/url.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/kit/enter_presses_buttons.h"
#include "varnel_design/kit/focus_cycle.h"
#include "varnel_design/kit/text_scale.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace varnel::browser {

namespace {

using webview_windows::ScriptDialogKind;

// A long message scrolls rather than making the panel taller than this.
constexpr int kMaxMessageHeight = 320;
constexpr int kWidth = 420;
constexpr int kMargin = 24;
// Room kept between the panel and the page's edges.
constexpr int kPageGap = 12;
constexpr double kCornerRadius = 22;
// The page under the question is dimmed: it waits for the answer and takes no input meanwhile.
constexpr int kScrimAlpha = 102;
constexpr int kTitleLines = 2;
// Keeping words whole, a run without a break takes time growing with its square to lay out: a page's
// message with a longer one breaks anywhere, which such a run needs on every line of it anyway.
constexpr qsizetype kLongestWholeWord = 2000;

// The panel's rounded surface in the theme's colours.
class ScriptDialogCard : public QWidget {
 public:
  explicit ScriptDialogCard(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    page_kit::paintOutlinedSurface(painter, this, kCornerRadius, 1.0);
  }
};

// Who asks, whole, as a screen reader tells it.
QString askerSentence(const QString& url) {
  const QString host = askerHost(url);
  return host.isEmpty() ? QStringLiteral("This page says") : host + QStringLiteral(" says");
}

// Who asks, on lines of `width` at most: a host too long for one line goes on to a second, broken from
// its end, and one too long for both loses its start, so its registrable end and "says" always show and a
// look-alike name cannot push the real domain out of sight.
QString askerTitle(const QString& url, const QFontMetrics& metrics, int width) {
  QString rest = askerSentence(url);
  if (askerHost(url).isEmpty()) return rest;
  QStringList lines;
  while (!rest.isEmpty()) {
    if (lines.size() == kTitleLines - 1) {
      lines.prepend(metrics.elidedText(rest, Qt::ElideLeft, width));
      break;
    }
    qsizetype start = rest.size();
    while (start > 0 && metrics.horizontalAdvance(rest.mid(start - 1)) <= width) --start;
    lines.prepend(rest.mid(start));
    rest.truncate(start);
  }
  return lines.join(u'\n');
}

QTextOption::WrapMode wrapFor(const QString& message) {
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, message);
  qsizetype last = 0;
  for (qsizetype at = breaks.toNextBoundary(); at != -1; at = breaks.toNextBoundary()) {
    if (at - last > kLongestWholeWord) return QTextOption::WrapAnywhere;
    last = at;
  }
  return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// The height `field`'s text takes on lines of `width`. Measured apart: the field lays its own text out at
// whatever width it has for now, and in its own time.
int textHeight(const QTextEdit* field, int width) {
  QTextDocument text;
  text.setDefaultFont(field->font());
  text.setDocumentMargin(field->document()->documentMargin());
  text.setDefaultTextOption(field->document()->defaultTextOption());
  text.setPlainText(field->toPlainText());
  text.setTextWidth(width);
  return static_cast<int>(std::ceil(text.size().height()));
}

}  // namespace

QString askerHost(const QString& url) {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  return parsed ? foundation::urlHost(*parsed) : QString();
}

ScriptDialogPanel::ScriptDialogPanel(const webview_windows::ScriptDialog& dialog, QWidget* page)
    : OverlayHost(page), card_(new ScriptDialogCard(this)) {
  setObjectName(QStringLiteral("script-dialog"));
  card_->setObjectName(QStringLiteral("script-dialog-card"));
  card_->setFixedWidth(kWidth);
  // The card holds the keys of an alert or a confirm, so a screen reader tells the question as they arrive.
  card_->setFocusPolicy(Qt::ClickFocus);
  card_->setAccessibleName(askerSentence(dialog.url));
  card_->setAccessibleDescription(dialog.message);
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(kMargin, 20, kMargin, 16);
  const int room = kWidth - 2 * kMargin;

  title_ = page_kit::dialogTitle(QString(), card_);
  title_->setText(askerTitle(dialog.url, title_->fontMetrics(), room));
  title_->setToolTip(dialog.url);
  column->addWidget(title_);

  message_ = new QTextEdit(card_);
  message_->setObjectName(QStringLiteral("script-dialog-message"));
  message_->setFont(design::TextScale::font(card_, 14));
  message_->setReadOnly(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  message_->setTabChangesFocus(true);
  message_->setFrameShape(QFrame::NoFrame);
  message_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  message_->setWordWrapMode(wrapFor(dialog.message));
  message_->viewport()->setAutoFillBackground(false);
  message_->document()->setDocumentMargin(0);
  message_->setPlainText(dialog.message);
  message_->setVisible(!dialog.message.isEmpty());
  messageHeight_ = std::min(kMaxMessageHeight, textHeight(message_, room));
  column->addWidget(message_);

  if (dialog.kind == ScriptDialogKind::prompt) {
    field_ = new QLineEdit(dialog.defaultText, card_);
    field_->setObjectName(QStringLiteral("script-dialog-field"));
    field_->setAccessibleName(dialog.message);
    field_->selectAll();
    column->addWidget(field_);
  }
  if (dialog.askedBefore) {
    stopAsking_ = new QCheckBox(kStopAsking, card_);
    stopAsking_->setObjectName(QStringLiteral("script-dialog-stop"));
    stopAsking_->setFont(design::TextScale::font(card_, 13));
    column->addWidget(stopAsking_);
  }

  auto* buttons = new QDialogButtonBox(card_);
  if (dialog.kind != ScriptDialogKind::alert) {
    cancel_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("script-dialog-cancel"));
  }
  ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("script-dialog-ok"));
  page_kit::orderButtons(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { give(true); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { give(false); });
  column->addWidget(buttons);
  setProperty(design::EnterPressesButtons::kOwnEnter, true);
  card_->installEventFilter(this);
  for (QWidget* part : card_->findChildren<QWidget*>()) part->installEventFilter(this);
  card_->adjustSize();
  place();
  raise();
}

ScriptDialogPanel::~ScriptDialogPanel() {
  // Answered on a later turn: the asker must not run inside the teardown of the page that held the panel.
  QTimer::singleShot(0, [answer = answer_] { answer.complete({}); });
}

QCoro::Task<webview_windows::ScriptDialogAnswer> ScriptDialogPanel::ask(
    QPointer<QWidget> page, webview_windows::ScriptDialog dialog) {
  if (!page) co_return webview_windows::ScriptDialogAnswer{};
  auto* panel = new ScriptDialogPanel(dialog, page);
  panel->show();
  co_return co_await panel->answer_.wait();
}

QString ScriptDialogPanel::title() const { return title_->text(); }

void ScriptDialogPanel::give(bool accepted) {
  webview_windows::ScriptDialogAnswer answer;
  answer.accepted = accepted;
  if (accepted && field_) answer.text = field_->text();
  answer.stopAsking = stopAsking_ && stopAsking_->isChecked();
  answer_.complete(answer);
  hide();
  if (focusBefore_ && focusBefore_->isVisible()) focusBefore_->setFocus(Qt::OtherFocusReason);
  deleteLater();
}

// The whole panel stays within the page, so its buttons are always in reach: in a low page the message
// scrolls in the room the rest of the panel leaves it.
void ScriptDialogPanel::place() {
  message_->setFixedHeight(messageHeight_);
  card_->adjustSize();
  const int excess = card_->height() - (height() - 2 * kPageGap);
  if (excess > 0) {
    message_->setFixedHeight(std::max(message_->fontMetrics().lineSpacing(), messageHeight_ - excess));
    card_->adjustSize();
  }
  card_->move((width() - card_->width()) / 2, std::max(0, (height() - card_->height()) / 3));
}

void ScriptDialogPanel::windowResized() { place(); }

bool ScriptDialogPanel::event(QEvent* event) {
  // The window's shortcuts would take Escape and Enter from the question.
  if (event->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
      event->accept();
      return true;
    }
  }
  return OverlayHost::event(event);
}

// Enter answers OK wherever the keys are in the panel, the tick box keeping what the user chose: taken
// before the part that has the keys, as some desktops' themes let Enter press a button or tick a box. It
// answers on its release, and only after a press the panel saw: keys that moved in while Enter was held
// for the page the user was in must not answer the question.
bool ScriptDialogPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) {
      if (keyEvent->isAutoRepeat()) return true;
      if (event->type() == QEvent::KeyPress) {
        enterPressed_ = true;
      } else if (std::exchange(enterPressed_, false)) {
        give(true);
      }
      return true;
    }
  }
  return OverlayHost::eventFilter(watched, event);
}

// What no part of the question took stops here: the page under it waits for the answer.
void ScriptDialogPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) give(false);
  event->accept();
}

void ScriptDialogPanel::hideEvent(QHideEvent* event) {
  enterPressed_ = false;
  OverlayHost::hideEvent(event);
}

bool ScriptDialogPanel::focusNextPrevChild(bool next) { return design::cycleFocusWithin(this, next); }

void ScriptDialogPanel::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ScriptDialogPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, kScrimAlpha));
}

// The keys go to the question whenever its page comes into view: at once for the tab in front, and for a
// page that asked from the background only once the user opens its tab. They land on the card, not on a
// button, as the user may be typing into the page as it asks: Space and letters meant for the page then
// answer nothing, and a button takes Space only once the user has moved to it.
void ScriptDialogPanel::showEvent(QShowEvent* event) {
  enterPressed_ = false;
  OverlayHost::showEvent(event);
  QWidget* focused = QApplication::focusWidget();
  if (focused && !isAncestorOf(focused)) focusBefore_ = focused;
  place();
  if (field_) {
    field_->setFocus(Qt::OtherFocusReason);
  } else {
    card_->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace varnel::browser
