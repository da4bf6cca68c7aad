#include "varnel/pages/onboarding_page.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/pages/browser_product_policy_page.h"
#include "varnel/pages/onboarding_art.h"
#include "varnel/pages/onboarding_rules.h"
#include "varnel/pages/onboarding_step_indicator.h"
#include "varnel/pages/privacy_policy_page.h"
#include "varnel_design/icons/account_glyphs.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/product_logo.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/text_scale.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace varnel::pages {

namespace {

// The logo and wordmark of the first step's top bar.
class LogoMark : public QWidget {
 public:
  explicit LogoMark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("onboarding-logo"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* logo = new QWidget(this);
    logo->setFixedSize(28, 28);
    logo->installEventFilter(this);
    logo_ = logo;
    row->addWidget(logo);
    QLabel* word = browser::page_kit::plainLabel(QStringLiteral("VARNEL"), 15, QFont::Bold, this);
    QFont font = word->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    word->setFont(font);
    row->addWidget(word);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == logo_ && event->type() == QEvent::Paint) {
      QPainter painter(logo_);
      painter.setRenderHint(QPainter::Antialiasing);
      design::paintProductLogo(painter, QRectF(logo_->rect()), palette().color(QPalette::Highlight),
                               palette().color(QPalette::HighlightedText));
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  QWidget* logo_;
};

// A step's title, where the keys wait when a step comes, so that no Enter meant for the step before presses
// a button of this one; it shows that it has them, as the buttons do.
class StepTitle : public QLabel {
 public:
  explicit StepTitle(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("onboarding-title"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (hasFocus()) {
      QColor wash = palette().color(QPalette::Highlight);
      wash.setAlphaF(0.12);
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(wash);
      painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    QLabel::paintEvent(event);
  }
};

}  // namespace

OnboardingPage::OnboardingPage(OnboardingCallbacks callbacks, std::shared_ptr<platform::UrlLauncher> launcher,
                               QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), launcher_(std::move(launcher)) {
  setObjectName(QStringLiteral("onboarding-page"));
  setAutoFillBackground(true);
  // The page and its scroll area take the keys only when clicked or told to (Esc and Alt+Left go back from
  // anywhere on it): Tab stops only where it shows that the keys are there.
  setFocusPolicy(Qt::ClickFocus);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  canvas_ = new QWidget(scroll_);
  auto* column = new QVBoxLayout(canvas_);
  column->setContentsMargins(24, 0, 24, 24);
  column->setSpacing(0);
  column->addWidget(buildTopBar());
  indicator_ = new OnboardingStepIndicator(canvas_);
  column->addWidget(indicator_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  middle_ = new QWidget(canvas_);
  middleLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, middle_);
  middleLayout_->setContentsMargins(0, 0, 0, 0);
  art_ = new OnboardingArt(middle_);
  middleLayout_->addWidget(art_, 0, Qt::AlignCenter);
  middleLayout_->addWidget(buildContent(), 0, Qt::AlignCenter);
  column->addWidget(middle_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  column->addWidget(buildFooter(), 0, Qt::AlignHCenter);
  scroll_->setWidget(canvas_);
  outer->addWidget(scroll_);
  muted_.append(body_);
  content_->installEventFilter(this);
  footer_->installEventFilter(this);
  recolor();
  apply();
  relayout();
}

void OnboardingPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) {
    recolor();
  }
}

void OnboardingPage::recolor() {
  // The theme may arrive or change after the page was built (the stored accent and theme mode load
  // later): the accent, muted and error texts follow it.
  const QPalette& theme = palette();
  browser::page_kit::setTextColor(eyebrow_, theme.color(QPalette::Highlight));
  browser::page_kit::setTextColor(errorLabel_, theme.color(QPalette::BrightText));
  for (QWidget* label : muted_) {
    browser::page_kit::setTextColor(label, theme.color(QPalette::PlaceholderText));
  }
  for (browser::TextButton* link : links_) {
    link->setTextColor(theme.color(QPalette::PlaceholderText));
  }
}

QWidget* OnboardingPage::buildTopBar() {
  auto* bar = new QWidget(canvas_);
  bar->setFixedHeight(OnboardingRules::kTopBarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  logo_ = new LogoMark(bar);
  row->addWidget(logo_);
  previous_ = new design::IconButton(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintBrowserSymbol(painter, design::BrowserSymbol::back, box, color);
      },
      QStringLiteral("Previous step"), {40, 40}, bar);
  previous_->setObjectName(QStringLiteral("onboarding-previous"));
  connect(previous_, &QAbstractButton::clicked, this, [this] {
    if (!busy_ && step_ > 0) {
      step_ -= 1;
      error_.reset();
      apply();
    }
  });
  row->addWidget(previous_);
  row->addStretch(1);
  skip_ = new browser::TextButton(QStringLiteral("Skip"), bar);
  skip_->setObjectName(QStringLiteral("onboarding-skip"));
  connect(skip_, &QAbstractButton::clicked, this, [this] { run(callbacks_.onComplete); });
  row->addWidget(skip_);
  return bar;
}

QWidget* OnboardingPage::buildContent() {
  content_ = new QWidget(middle_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  eyebrow_ = browser::page_kit::plainLabel(QString(), 12, QFont::Bold, content_);
  eyebrow_->setObjectName(QStringLiteral("onboarding-eyebrow"));
  QFont wide = eyebrow_->font();
  wide.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  eyebrow_->setFont(wide);
  column->addWidget(eyebrow_);
  title_ = new StepTitle(content_);
  title_->setFont(design::TextScale::font(content_, 45, QFont::DemiBold));
  column->addWidget(title_);
  body_ = browser::page_kit::plainLabel(QString(), 16, QFont::Normal, content_);
  body_->setObjectName(QStringLiteral("onboarding-body"));
  body_->setWordWrap(true);
  column->addWidget(body_);
  column->addSpacing(10);
  primary_ = new browser::FilledButton(QString(), content_);
  primary_->setObjectName(QStringLiteral("onboarding-primary"));
  primary_->setTrailingGlyph([](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintAccountGlyph(painter, design::AccountGlyph::arrowForward, box, color);
  });
  connect(primary_, &QAbstractButton::clicked, this, [this] {
    const int step = step_;
    run([this, step] { return primary(step); });
  });
  column->addWidget(primary_);
  later_ = new browser::TextButton(QString(), content_);
  later_->setObjectName(QStringLiteral("onboarding-later"));
  connect(later_, &QAbstractButton::clicked, this, [this] {
    if (busy_) {
      return;
    }
    if (step_ == 1) {
      next();
    } else if (step_ == 2) {
      run(callbacks_.onComplete);
    }
  });
  column->addWidget(later_, 0, Qt::AlignHCenter);
  errorLabel_ = browser::page_kit::plainLabel(QString(), 14, QFont::Medium, content_);
  errorLabel_->setObjectName(QStringLiteral("onboarding-error"));
  errorLabel_->setWordWrap(true);
  column->addWidget(errorLabel_);
  return content_;
}

QWidget* OnboardingPage::buildFooter() {
  auto* footer = new QWidget(canvas_);
  footer->setObjectName(QStringLiteral("onboarding-footer"));
  footer_ = footer;
  auto* column = new QVBoxLayout(footer);
  column->setContentsMargins(0, 16, 0, 0);
  column->setSpacing(2);
  for (const QString& line : {QStringLiteral("AI requests you send are processed by OLVEK Cloud."),
                              QStringLiteral("By continuing, you agree to our")}) {
    QLabel* label = browser::page_kit::plainLabel(line, 12, QFont::Normal, footer);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    muted_.append(label);
    column->addWidget(label);
  }
  auto* links = new QHBoxLayout;
  links->setSpacing(0);
  links->addStretch(1);
  const auto link = [this, footer](const QString& text, const QString& key, bool privacy) {
    auto* button = new browser::TextButton(text, footer);
    button->setObjectName(key);
    button->setFont(design::TextScale::font(footer, 12, QFont::Normal));
    button->setUnderlined(true);
    links_.append(button);
    connect(button, &QAbstractButton::clicked, this,
            [this, privacy, button] { openLegalPage(privacy, button); });
    return button;
  };
  links->addWidget(link(QStringLiteral("Terms of Service"), QStringLiteral("onboarding-terms"), false));
  QLabel* dot = browser::page_kit::plainLabel(QStringLiteral(" · "), 12, QFont::Normal, footer);
  muted_.append(dot);
  links->addWidget(dot);
  links->addWidget(link(QStringLiteral("Privacy Policy"), QStringLiteral("onboarding-privacy"), true));
  links->addStretch(1);
  column->addLayout(links);
  return footer;
}

void OnboardingPage::openLegalPage(bool privacy, QAbstractButton* link) {
  design::PageStack* stack = design::PageStack::of(this);
  if (!stack) {
    return;
  }
  QWidget* page = privacy ? static_cast<QWidget*>(new PrivacyPolicyPage(launcher_))
                          : static_cast<QWidget*>(new TermsOfServicePage);
  foundation::spawn(
      showLegalPage(QPointer<OnboardingPage>(this), stack->push(page), QPointer<QAbstractButton>(link)),
      QStringLiteral("onboarding legal page"));
}

// Back from the page, the keys go to the link that opened it, whatever had them as it opened: a click that
// also brought the window forward leaves the keys nowhere, and the stack would hand them to the page, from
// where Tab and Enter reach a button that decides.
QCoro::Task<> OnboardingPage::showLegalPage(QPointer<OnboardingPage> self,
                                            QCoro::Task<std::optional<QString>> shown,
                                            QPointer<QAbstractButton> link) {
  co_await std::move(shown);
  if (!self || !link || !link->isVisible()) {
    co_return;
  }
  QWidget* focused = QApplication::focusWidget();
  if (!focused || focused == self || self->isAncestorOf(focused)) {
    link->setFocus(Qt::OtherFocusReason);
  }
}

void OnboardingPage::run(std::function<QCoro::Task<void>()> action) {
  if (busy_ || !action) {
    return;
  }
  // The buttons turn off while the action runs, which would hand the keys to the next control that takes
  // them (a footer link, scrolled into view on a short page): they wait on the step's title, where a dialog
  // the action opens hands them back too, and come back to the control the user pressed.
  QWidget* focused = QApplication::focusWidget();
  pressed_ = isAncestorOf(focused) ? focused : nullptr;
  if (pressed_) title_->setFocus(Qt::OtherFocusReason);
  busy_ = true;
  error_.reset();
  apply();
  foundation::spawn(runAction(QPointer<OnboardingPage>(this), action()), QStringLiteral("onboarding step"));
}

void OnboardingPage::returnKeys() {
  QWidget* focused = QApplication::focusWidget();
  if (pressed_ && pressed_->isVisible() && pressed_->isEnabled() && (!focused || isAncestorOf(focused))) {
    pressed_->setFocus(Qt::OtherFocusReason);
  }
  pressed_.clear();
}

QCoro::Task<> OnboardingPage::runAction(QPointer<OnboardingPage> self, QCoro::Task<void> action) {
  bool failed = false;
  try {
    co_await std::move(action);
  } catch (...) {
    failed = true;
  }
  // Finishing onboarding removes the page: nothing more to show then.
  if (!self) {
    co_return;
  }
  if (failed) {
    self->error_ = kStepFailed;
  }
  self->busy_ = false;
  self->apply();
  self->returnKeys();
}

QCoro::Task<void> OnboardingPage::primary(int step) {
  const QPointer<OnboardingPage> self(this);
  const OnboardingCallbacks callbacks = callbacks_;
  if (step == 0) {
    next();
  } else if (step == 1) {
    const bool signedIn = co_await callbacks.onSignIn();
    if (signedIn && self) {
      self->next();
    }
  } else {
    const services::DefaultBrowserOutcome outcome = co_await callbacks.onSetDefault();
    if (outcome == services::DefaultBrowserOutcome::made) {
      co_await callbacks.onComplete();
    } else if (self) {
      self->error_ = OnboardingRules::setDefaultText(outcome);
    }
  }
}

void OnboardingPage::next() {
  step_ = std::min(step_ + 1, OnboardingRules::kStepCount - 1);
  error_.reset();
  apply();
}

bool OnboardingPage::handleBackRequest() {
  const OnboardingRules::Back back = OnboardingRules::back(step_, busy_);
  if (back.leave) {
    return false;
  }
  if (back.step) {
    step_ = *back.step;
    error_.reset();
    apply();
  }
  return true;
}

void OnboardingPage::keyPressEvent(QKeyEvent* event) {
  const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
  const bool altLeft = event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier;
  if (escape || altLeft) {
    handleBackRequest();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void OnboardingPage::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton) {
    handleBackRequest();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

// The first step, too, starts with the keys on its title, not on a button that decides.
void OnboardingPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QWidget* focused = window()->focusWidget();
  if (!focused || focused == this) title_->setFocus(Qt::OtherFocusReason);
}

void OnboardingPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void OnboardingPage::apply() {
  const OnboardingStep& step = OnboardingRules::step(step_);
  logo_->setVisible(step_ == 0);
  previous_->setVisible(step_ > 0);
  previous_->setEnabled(!busy_);
  skip_->setEnabled(!busy_);
  indicator_->setStep(step_);
  art_->setStep(step_);
  eyebrow_->setText(step.eyebrow);
  title_->setText(step.title);
  body_->setText(step.body);
  primary_->setText(step.primary);
  primary_->setAccessibleName(step.primary);
  primary_->setBusy(busy_);
  primary_->setEnabled(!busy_);
  later_->setVisible(step.later.has_value());
  later_->setText(step.later.value_or(QString()));
  later_->setEnabled(!busy_);
  errorLabel_->setVisible(error_.has_value());
  errorLabel_->setText(error_.value_or(QString()));
  // A window shorter than the page scrolls: a new step starts at its top bar, wherever the last one
  // was scrolled to. Its title takes the keys that were on the page, and they stay there once the action
  // that brought the step ends: a button of the new step never answers a key meant for the last one.
  if (step_ != shownStep_) {
    shownStep_ = step_;
    scroll_->verticalScrollBar()->setValue(0);
    pressed_.clear();
    QWidget* focused = window()->focusWidget();
    if (focused == this || isAncestorOf(focused)) title_->setFocus(Qt::OtherFocusReason);
  }
  relayout();
}

bool OnboardingPage::eventFilter(QObject* watched, QEvent* event) {
  // A new text size or text reaches the column's and the footer's labels, not the page: their new
  // heights call for a new fit.
  if (event->type() == QEvent::LayoutRequest && (watched == content_ || watched == footer_)) {
    relayout();
  }
  return QWidget::eventFilter(watched, event);
}

void OnboardingPage::relayout() {
  if (relayingOut_) {
    return;
  }
  relayingOut_ = true;
  wide_ = OnboardingRules::isWide(width());
  middleLayout_->setDirection(wide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  middleLayout_->setSpacing(wide_ ? OnboardingRules::kWideSpacing : 24);
  middle_->setMaximumWidth(wide_ ? OnboardingRules::kWideMaxWidth : OnboardingRules::kNarrowMaxWidth);
  const Qt::Alignment align = (wide_ ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
  for (QLabel* label : {eyebrow_, title_, body_, errorLabel_}) {
    label->setAlignment(align);
  }
  footer_->setFixedWidth(std::min(430, std::max(0, width() - 2 * OnboardingRules::kSideMargin)));
  if (wide_) {
    fitWide();
  } else {
    content_->setMinimumSize(0, 0);
    content_->setMaximumSize(OnboardingRules::kNarrowMaxWidth, QWIDGETSIZE_MAX);
    setTitleSize(OnboardingRules::kNarrowTitleSize);
    art_->setArtSize(OnboardingRules::artSize(false, std::max(0, height() - OnboardingRules::kTopBarHeight)));
    middleLayout_->setContentsMargins(0, 16, 0, 16);
  }
  // The content is at least as tall as the window and scrolls beyond it.
  canvas_->setMinimumHeight(scroll_->viewport()->height());
  relayingOut_ = false;
}

// The wide layout fits the page: the title, the art and the padding give up what the column, the
// top bar, the step indicator and the footer need.
void OnboardingPage::fitWide() {
  const int contentWidth = OnboardingRules::wideContentWidth(design::TextScale::factorFor(this), width());
  content_->setFixedWidth(contentWidth);
  const int room = height() - OnboardingRules::kTopBarHeight - indicator_->sizeHint().height() -
                   footer_->heightForWidth(footer_->width()) - OnboardingRules::kBottomMargin;
  // The column but for its title, whose height the candidate sizes change.
  const int others = content_->heightForWidth(contentWidth) - titleHeight(title_->font(), contentWidth);
  const auto contentHeight = [&](double titleSize) {
    return others + titleHeight(design::TextScale::font(title_, titleSize, QFont::DemiBold), contentWidth);
  };
  const OnboardingRules::WideFit fit =
      OnboardingRules::wideFit(height(), width(), room, contentWidth, contentHeight);
  setTitleSize(fit.title);
  // The row beside the art gives the column only the height it asks for before knowing its width.
  content_->setFixedHeight(content_->heightForWidth(contentWidth));
  if (art_->artSize() != fit.art) {
    art_->setArtSize(fit.art);
  }
  middleLayout_->setContentsMargins(0, fit.padding, 0, fit.padding);
}

int OnboardingPage::titleHeight(const QFont& font, int width) const {
  return QFontMetrics(font)
      .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | title_->alignment(), title_->text())
      .height();
}

void OnboardingPage::setTitleSize(double size) {
  const QFont font = design::TextScale::font(title_, size, QFont::DemiBold);
  if (title_->font() != font) {
    title_->setFont(font);
  }
}

}  // namespace varnel::pages
