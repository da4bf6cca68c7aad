/*
 * Lays out one centred column of widgets once, then changes its look only by showing, hiding or
 * relabelling them. The constructor ends in setState, so the screen starts out as loading, and
 * every later call derives the whole look from the given state without remembering the one before.
 * The buttons only pass clicks on to the two callbacks given at construction, so what happens next
 * is up to the owner.
 */
#include "varnel_app/family_gate_screen.h"

#include "varnel/app/appearance_settings.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/window_caption_bar.h"
#include "varnel_app/app_theme.h"
#include "varnel_design/kit/progress_ring.h"
#include "varnel_design/theme_applier.h"

#include <QLabel>
#include <QVBoxLayout>

namespace varnel::app {

FamilyGateScreen::FamilyGateScreen(WindowFrameController* frame, std::function<void()> onOpen,
                                   std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), frame_(frame) {
  setObjectName(QStringLiteral("family-gate-screen"));
  // Default appearance settings and the system theme mode are used because this screen has no
  // container to read the user's own choices from.
  design::applyTheme(this,
                     appTheme(ThemeMode::system, systemIsDark(), AppearanceSettings{}, platformTextFactor()));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  if (frame_ && frame_->available()) {
    page->addWidget(new browser::WindowCaptionBar(frame_, WindowHeader::page, this));
  }
  auto* column = new QWidget(this);
  column->setMaximumWidth(480);
  auto* items = new QVBoxLayout(column);
  items->setContentsMargins(24, 24, 24, 24);
  items->setSpacing(16);
  QLabel* wordmark = browser::page_kit::plainLabel(QStringLiteral("VARNEL"), 24, 600, column);
  wordmark->setObjectName(QStringLiteral("family-gate-wordmark"));
  // The font is changed on a copy, so the wider letter spacing reaches the label only through
  // setFont.
  QFont spaced = wordmark->font();
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  wordmark->setFont(spaced);
  wordmark->setAlignment(Qt::AlignHCenter);
  items->addWidget(wordmark);
  open_ = new browser::FilledButton(QStringLiteral("Open Family browsing"), column);
  open_->setObjectName(QStringLiteral("family-gate-open"));
  // The callback is called without a check, so it must not be empty: an empty std::function throws
  // when called. The same holds for onRetry below.
  connect(open_, &QAbstractButton::clicked, this, [onOpen = std::move(onOpen)] { onOpen(); });
  items->addWidget(open_, 0, Qt::AlignHCenter);
  message_ = browser::page_kit::plainLabel(kFamilyMessage, 15, QFont::Normal, column);
  message_->setObjectName(QStringLiteral("family-gate-message"));
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignHCenter);
  items->addWidget(message_);
  progress_ = new design::ProgressRing(32, 3, column);
  progress_->setObjectName(QStringLiteral("family-gate-progress"));
  items->addWidget(progress_, 0, Qt::AlignHCenter);
  error_ = browser::page_kit::plainLabel(QString(), 15, QFont::Normal, column);
  error_->setObjectName(QStringLiteral("family-gate-error"));
  error_->setWordWrap(true);
  error_->setAlignment(Qt::AlignHCenter);
  items->addWidget(error_);
  retry_ = new browser::TextButton(QStringLiteral("Try again"), column);
  retry_->setObjectName(QStringLiteral("family-gate-retry"));
  connect(retry_, &QAbstractButton::clicked, this, [onRetry = std::move(onRetry)] { onRetry(); });
  items->addWidget(retry_, 0, Qt::AlignHCenter);
  // Equal stretches above and below keep the column in the middle of the space under the caption.
  page->addStretch(1);
  page->addWidget(column, 0, Qt::AlignHCenter);
  page->addStretch(1);
  setState({});
}

// The ring stands for having neither a status nor an error. The default state therefore shows the
// ring alone, an error without a status shows the error and "Try again", and a status with an
// error shows everything but the ring.
void FamilyGateScreen::setState(const State& state) {
  open_->setVisible(state.hasStatus);
  open_->setEnabled(!state.busy);
  open_->setBusy(state.busy);
  message_->setVisible(state.hasStatus);
  progress_->setVisible(!state.hasStatus && !state.error);
  error_->setVisible(state.error.has_value());
  error_->setText(state.error.value_or(QString()));
  retry_->setVisible(state.error.has_value());
}

void FamilyGateScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The caption above this screen is the page caption.
  if (frame_ && frame_->available()) {
    frame_->useHeader(WindowHeader::page);
  }
}

}  // namespace varnel::app
