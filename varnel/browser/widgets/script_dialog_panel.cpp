#include "varnel/browser/widgets/script_dialog_panel.h"

#include "foundation/clock.h"
#include "foundation/url.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/surface_guard.h"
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
#include <chrono>
#include <cmath>
#include <utility>

namespace varnel::browser {

namespace {

using webview_windows::ScriptDialogKind;
using Choice = SurfaceGuardRules::Choice;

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

// The panel's rounded surface in the theme's colours, ringed in the accent while it or a part of it holds the
// keys.
class ScriptDialogCard : public QWidget {
 public:
  explicit ScriptDialogCard(QWidget* parent) : QWidget(parent) {
    connect(qApp, &QApplication::focusChanged, this, [this] { update(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    page_kit::paintOutlinedSurface(painter, this, kCornerRadius, 1.0);
    const QWidget* focused = QApplication::focusWidget();
    if (focused != this && !isAncestorOf(focused)) return;
    painter.setPen(QPen(page_kit::primary(this), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCornerRadius - 1, kCornerRadius - 1);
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
    : OverlayHost(page), card_(new ScriptDialogCard(this)), guard_(new SurfaceGuard(this)) {
  setObjectName(QStringLiteral("script-dialog"));
  card_->setObjectName(QStringLiteral("script-dialog-card"));
  card_->setFixedWidth(kWidth);
  // A click on the card gives it the keys; Enter there presses the default.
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
  // The button that has the keys as the question opens is the one drawn as its default: a confirm's Cancel,
  // which keeps things as they are, and OK where the page asks nothing (an alert) or asks for the field's
  // answer (a prompt). Whoever reads the question out tells it with that button.
  QPushButton* initial = dialog.kind == ScriptDialogKind::confirm ? cancel_ : ok_;
  initial->setDefault(true);
  initial->setAccessibleDescription(askerSentence(dialog.url) + QStringLiteral(": ") + dialog.message);
  page_kit::orderButtons(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { give(true); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { give(false); });
  column->addWidget(buttons);
  QList<QWidget*> parts = card_->findChildren<QWidget*>();
  parts.prepend(card_);
  for (QWidget* part : parts) {
    part->installEventFilter(this);
    if (part->focusPolicy() != Qt::NoFocus) focusable_.append({part, part->focusPolicy()});
  }
  // An alert's OK only dismisses it; a question's Cancel keeps things as they are. Enter in a prompt's field
  // answers with what it holds, the page's starting text too.
  guard_->guard(ok_, cancel_ ? Choice::acts : Choice::keeps);
  if (cancel_) guard_->guard(cancel_, Choice::keeps);
  if (stopAsking_) guard_->guard(stopAsking_, Choice::acts);
  if (field_) guard_->submits(field_, ok_, SurfaceGuard::Submit::always);
  // The page waits for the answer: what is typed into it meanwhile goes nowhere.
  guard_->holdKeysOf(page);
  connect(guard_, &SurfaceGuard::keysOpened, this, [this] { followKeys(); });
  setReachable(false);
  card_->adjustSize();
  place();
  raise();
  connect(qApp, &QApplication::focusChanged, this, [this] { followKeys(); });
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
  const bool heldKeys = keysNow() == Keys::question;
  hide();
  if (heldKeys && focusBefore_ && focusBefore_->isVisible()) focusBefore_->setFocus(Qt::OtherFocusReason);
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

// A click anywhere on the question asks for the keys. What Enter, Space or a click on a button answer is the
// guard's to say: the page chose the moment, and may have timed it to a key or a click the user was making
// anyway.
bool ScriptDialogPanel::eventFilter(QObject* watched, QEvent* event) {
  // The page under the question is watched only for its size.
  if (watched == parentWidget()) return OverlayHost::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) askForKeys();
  return OverlayHost::eventFilter(watched, event);
}

// What no part of the question took stops here: the page under it waits for the answer.
void ScriptDialogPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) give(false);
  event->accept();
}

void ScriptDialogPanel::hideEvent(QHideEvent* event) {
  clickedFrom_.reset();
  setReachable(false);
  keysLeftInView_ = false;
  OverlayHost::hideEvent(event);
}

bool ScriptDialogPanel::focusNextPrevChild(bool next) { return design::cycleFocusWithin(this, next); }

void ScriptDialogPanel::mousePressEvent(QMouseEvent* event) {
  askForKeys();
  event->accept();
}

void ScriptDialogPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, kScrimAlpha));
}

// Whenever the question comes into view, the user may be typing: into its page, which chose the moment,
// or into a field of the browser's own. It follows where the keys go from then on.
void ScriptDialogPanel::showEvent(QShowEvent* event) {
  OverlayHost::showEvent(event);
  place();
  followKeys();
}

ScriptDialogPanel::Keys ScriptDialogPanel::keysNow() const {
  QWidget* focused = window()->focusWidget();
  if (focused == this || (focused && isAncestorOf(focused))) return Keys::question;
  // Nothing has them, or only what holds the page and takes no typing.
  if (!focused || focused->isAncestorOf(this)) return Keys::page;
  return parentWidget()->isAncestorOf(focused) ? Keys::page : Keys::browser;
}

void ScriptDialogPanel::followKeys() {
  if (!isVisible()) return;
  const Keys keys = keysNow();
  if (keys == Keys::question && !reachable_) {
    // Given back as the user left it in view (as Find gives back the keys it took), the question has
    // them; one that came into view since is handed them only by the page that remembered them.
    if (!keysLeftInView_) {
      handKeysToPage();
      return;
    }
    setReachable(true);
  }
  // The user took the keys elsewhere: the question takes them again only as it would have at first.
  if (keys != Keys::question && reachable_) {
    setReachable(false);
    keysLeftInView_ = true;
  }
  const bool clicked = clickedFrom_ && *clickedFrom_ == window()->focusWidget();
  if (!clicked) clickedFrom_.reset();
  if (keys == Keys::page || clicked) takeKeys();
}

// A click on the question is the user's own act: it takes the keys from wherever they are, once the guard
// lets it, unless the user has moved them on by then.
void ScriptDialogPanel::askForKeys() {
  clickedFrom_ = QPointer<QWidget>(window()->focusWidget());
  takeKeys();
}

// They land on a prompt's field, or on the default button of an alert or a confirm. Never before the guard
// lets the question have them, whatever the user did to reach it: what they type meanwhile was begun for
// something else.
void ScriptDialogPanel::takeKeys() {
  if (!isVisible() || keysNow() == Keys::question || !guard_->keysOpen()) return;
  clickedFrom_.reset();
  focusBefore_ = window()->focusWidget();
  setReachable(true);
  if (field_) {
    field_->setFocus(Qt::OtherFocusReason);
  } else {
    (cancel_ && cancel_->isDefault() ? cancel_ : ok_)->setFocus(Qt::OtherFocusReason);
  }
}

void ScriptDialogPanel::setReachable(bool reachable) {
  reachable_ = reachable;
  for (const auto& [part, policy] : focusable_) {
    if (part) part->setFocusPolicy(reachable ? policy : Qt::NoFocus);
  }
}

// The keys reached the question without its taking them, as a page that comes forward gives them back to
// the part that had them when the user left it: they go to the page under it instead.
void ScriptDialogPanel::handKeysToPage() {
  for (QWidget* part : parentWidget()->findChildren<QWidget*>()) {
    if (part != this && !isAncestorOf(part) && part->isVisible() && (part->focusPolicy() & Qt::TabFocus)) {
      part->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  parentWidget()->setFocus(Qt::OtherFocusReason);
}

}  // namespace varnel::browser
