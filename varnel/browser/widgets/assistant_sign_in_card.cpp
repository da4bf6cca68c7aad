/*
 * Asks a guest to sign in: a tile beside a title and a line of text, with a button below. The card
 * keeps no state and does not start the sign-in itself; a click is passed to the callback given to
 * the constructor.
 */
#include "varnel/browser/widgets/assistant_sign_in_card.h"

#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/sign_in_tile.h"
#include "varnel_design/icons/account_glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace varnel::browser {

AssistantSignInCard::AssistantSignInCard(std::function<void()> onSignIn, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("assistant-sign-in-card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  // Kept at the top, so the tile stays level with the title when the texts wrap to more lines.
  row->addWidget(new SignInTile(32, this), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  QLabel* title =
      page_kit::plainLabel(QStringLiteral("Keep the conversation going"), 15, QFont::DemiBold, this);
  title->setWordWrap(true);
  texts->addWidget(title);
  QLabel* body = page_kit::plainLabel(
      QStringLiteral("Your 5 guest messages are used. Sign in with your OLVEK account to continue."), 13,
      QFont::Normal, this);
  body->setWordWrap(true);
  page_kit::setMuted(body);
  texts->addWidget(body);
  row->addLayout(texts, 1);
  column->addLayout(row);
  auto* button = new FilledButton(QStringLiteral("Continue with OLVEK"), this);
  button->setObjectName(QStringLiteral("assistant-sign-in"));
  button->setTrailingGlyph([](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintAccountGlyph(painter, design::AccountGlyph::arrowForward, box, color);
  });
  // The connection owns the callback from here on; an empty one leaves the click without effect.
  connect(button, &QAbstractButton::clicked, this, [onSignIn = std::move(onSignIn)] {
    if (onSignIn) onSignIn();
  });
  column->addWidget(button);
}

// The surface is painted before the child widgets, so the texts and the button lie on top of it.
void AssistantSignInCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  page_kit::paintOutlinedSurface(painter, this, 18, 0.6);
}

}  // namespace varnel::browser
