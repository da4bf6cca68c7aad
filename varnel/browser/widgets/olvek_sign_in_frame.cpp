/*
 * Builds the frame around the sign-in view and the error page that can take the view's place. The
 * frame's constructor lays everything out once, from header to footer, and later events only
 * adjust what is there: a resize switches the compact form, a palette change recolours, and
 * setBusy shows or hides the progress strip. The lists muted_ and dividers_ are filled during
 * construction and read by recolor, so a new grey text or line has to be added to its list before
 * the constructor's closing recolor call. The error page is independent of the frame and reports
 * back through its retry callback.
 */
#include "varnel/browser/widgets/olvek_sign_in_frame.h"

#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/browser/widgets/sign_in_tile.h"
#include "varnel_design/icons/account_glyphs.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/icon_button.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// The plain shadow matters: such a line is drawn in the widget's foreground colour, which is why
// recolor can tint it with the same helper as the texts.
QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setFixedHeight(1);
  return line;
}

// Adapts a glyph to the painter callback an icon takes. The glyph is captured by value because the
// callback is kept and runs long after this call has returned.
IconPainter accountGlyph(design::AccountGlyph glyph) {
  return [glyph](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintAccountGlyph(painter, glyph, box, color);
  };
}

}  // namespace

// `content` must not be null; it is reparented to the frame, which then deletes it with its other
// children. `onClose` may be empty.
OlvekSignInFrame::OlvekSignInFrame(QWidget* content, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("olvek-sign-in-frame"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(18, 14, 10, 14);
  header->setSpacing(12);
  header->addWidget(new SignInTile(40, this), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = page_kit::plainLabel(QStringLiteral("Continue with OLVEK"), 17, QFont::DemiBold, this);
  title_->setObjectName(QStringLiteral("olvek-sign-in-title"));
  texts->addWidget(title_);
  subtitle_ = page_kit::plainLabel(QStringLiteral("Your account. Your Assistant."), 13, QFont::Normal, this);
  subtitle_->setObjectName(QStringLiteral("olvek-sign-in-subtitle"));
  // Registered here so that recolor can grey it again whenever the palette changes.
  muted_.append(subtitle_);
  texts->addWidget(subtitle_);
  header->addLayout(texts, 1);
  auto* close = new design::IconButton(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintBrowserSymbol(painter, design::BrowserSymbol::close, box, color);
      },
      QStringLiteral("Close sign-in"), {40, 40}, this);
  close->setObjectName(QStringLiteral("olvek-sign-in-close"));
  // The callback is tested at the click, so a frame built without one has a close button that does
  // nothing.
  connect(close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
    if (onClose) onClose();
  });
  header->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(header);
  QFrame* headerDivider = divider(this);
  dividers_.append(headerDivider);
  column->addWidget(headerDivider);

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("olvek-sign-in-progress"));
  progress_->setTextVisible(false);
  progress_->setFixedHeight(2);
  // An empty range from 0 to 0 makes the bar run as a busy indicator, with no value to set.
  progress_->setRange(0, 0);
  // The strip keeps its 2 pixels when idle, so the content never jumps.
  QSizePolicy keep = progress_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  progress_->setSizePolicy(keep);
  // Idle until setBusy(true).
  progress_->hide();
  column->addWidget(progress_);

  content->setParent(this);
  // The content has the column's only stretch, so spare height goes to it, including what compact
  // mode frees by hiding the footer.
  column->addWidget(content, 1);

  footerDivider_ = divider(this);
  dividers_.append(footerDivider_);
  column->addWidget(footerDivider_);
  footer_ = new QWidget(this);
  footer_->setObjectName(QStringLiteral("olvek-sign-in-footer"));
  auto* footerRow = new QHBoxLayout(footer_);
  footerRow->setContentsMargins(18, 10, 18, 12);
  footerRow->setSpacing(8);
  footerRow->addWidget(new PaintedIcon(accountGlyph(design::AccountGlyph::lock), 15, std::nullopt, footer_));
  QLabel* note = page_kit::plainLabel(QStringLiteral("Secure sign-in with OLVEK. Your plan’s limits apply."),
                                      12, QFont::Normal, footer_);
  muted_.append(note);
  footerRow->addWidget(note, 1);
  column->addWidget(footer_);
  // Comes last, when both lists are complete; a label or line added after it would keep its
  // default colour until the next palette change.
  recolor();
}

// Colours set explicitly on the children do not follow the frame's palette by themselves, so they
// are read again and reapplied on each palette change.
void OlvekSignInFrame::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) {
    recolor();
  }
}

void OlvekSignInFrame::recolor() {
  // The frame is often built before it takes the look of the screen it opens over.
  for (QWidget* text : muted_) {
    page_kit::setTextColor(text, palette().color(QPalette::PlaceholderText));
  }
  for (QWidget* line : dividers_) {
    page_kit::setTextColor(line, palette().color(QPalette::Mid));
  }
}

// Hiding the strip leaves its 2 pixels reserved, so switching it does not move the content.
void OlvekSignInFrame::setBusy(bool busy) { progress_->setVisible(busy); }

void OlvekSignInFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The limit itself counts as full size: a height of 359 is compact, 360 is not.
  applyCompact(height() < kCompactBelow);
}

// Runs on every resize, not just when the limit is crossed, so each property is set for both cases
// and repeating a call changes nothing. The footer and its divider go together; otherwise a stray
// line would stay under the content.
void OlvekSignInFrame::applyCompact(bool compact) {
  compact_ = compact;
  subtitle_->setVisible(!compact);
  footer_->setVisible(!compact);
  footerDivider_->setVisible(!compact);
  title_->setWordWrap(compact);
  if (compact) {
    // Room for two wrapped lines: with a line spacing of 22 pixels the title may be 44 high.
    title_->setMaximumHeight(title_->fontMetrics().lineSpacing() * 2);
  } else {
    // Qt's value for no limit. Without this reset the two-line cap would remain after the frame
    // grew again.
    title_->setMaximumHeight(QWIDGETSIZE_MAX);
  }
}

// Paints just the rounded background; the children draw themselves over it. The corners outside
// the 24-pixel arcs are left unpainted.
void OlvekSignInFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette().color(QPalette::Window));
  painter.drawRoundedRect(QRectF(rect()), 24, 24);
}

// The body sits in a scroll area, so a long message in a low window can still be read down to the
// button. Stretches above and below centre it when there is room to spare.
OlvekSignInError::OlvekSignInError(const QString& message, std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("olvek-sign-in-error"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the body follow the viewport's size: its width makes the message wrap, and its height
  // gives the two stretches something to share.
  scroll->setWidgetResizable(true);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(28, 24, 28, 24);
  column->setSpacing(10);
  column->addStretch(1);
  // The theme's error colour, read when painting so it follows the theme.
  column->addWidget(new PaintedIcon(
                        [body](QPainter& painter, const QRectF& box, const QColor&) {
                          // `body` is the icon's parent, so the pointer stays valid for as long as
                          // the icon can paint. The colour the icon passes in is ignored.
                          design::paintAccountGlyph(painter, design::AccountGlyph::cloudOff, box,
                                                    body->palette().color(QPalette::BrightText));
                        },
                        40, std::nullopt, body),
                    0, Qt::AlignHCenter);
  QLabel* title = page_kit::plainLabel(QStringLiteral("Could not sign in"), 18, QFont::DemiBold, body);
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  QLabel* text = page_kit::plainLabel(message, 14, QFont::Normal, body);
  text->setObjectName(QStringLiteral("olvek-sign-in-error-message"));
  text->setAlignment(Qt::AlignHCenter);
  text->setWordWrap(true);
  column->addWidget(text);
  // Without a callback there is no button at all, which is also why the click handler may call
  // `retry` untested.
  if (retry) {
    auto* again = new FilledButton(QStringLiteral("Try again"), body);
    again->setObjectName(QStringLiteral("olvek-sign-in-retry"));
    again->setLeadingGlyph([](QPainter& painter, const QRectF& box, const QColor& color) {
      design::paintBrowserSymbol(painter, design::BrowserSymbol::reload, box, color);
    });
    connect(again, &QAbstractButton::clicked, this, [retry = std::move(retry)] { retry(); });
    column->addSpacing(6);
    column->addWidget(again, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  // The layout has to be installed on the body before this call; QScrollArea does not show a
  // widget whose layout is added afterwards.
  scroll->setWidget(body);
  outer->addWidget(scroll);
}

}  // namespace varnel::browser
