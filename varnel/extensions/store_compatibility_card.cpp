/*
 * Lays out a heading, a muted note and two buttons once, in the constructor, and passes each
 * button's fixed address to the callback given there. The card opens nothing itself, so what a
 * click leads to, and what happens when a link fails, is up to the owner of that callback.
 * Painting adds only the outlined surface, which lies behind the child widgets because Qt paints a
 * parent first.
 */
#include "varnel/extensions/store_compatibility_card.h"

#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/account_glyphs.h"
#include "varnel_design/icons/tool_glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace varnel::extensions {

StoreCompatibilityCard::StoreCompatibilityCard(std::function<void(const QUrl&)> open, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("store-compatibility-card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 16, 18, 12);
  column->setSpacing(6);
  column->addWidget(
      browser::page_kit::plainLabel(QStringLiteral("Chrome Web Store & MetaMask"), 15, QFont::Bold, this));
  QLabel* text = browser::page_kit::plainLabel(
      QStringLiteral("Chrome Web Store extensions cannot run in this version of VARNEL. For wallet apps, use "
                     "MetaMask Mobile and its browser."),
      13, QFont::Normal, this);
  // Without wrapping, the note would be a single line and its full length would set the card's
  // minimum width.
  text->setWordWrap(true);
  browser::page_kit::setMuted(text);
  column->addWidget(text);
  column->addSpacing(6);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  auto* wallet = new browser::OutlinedButton(QStringLiteral("Get MetaMask Mobile"), this);
  wallet->setObjectName(QStringLiteral("store-card-wallet"));
  wallet->setGlyph([](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintToolGlyph(painter, design::ToolGlyph::wallet, box, color);
  });
  auto* store = new browser::TextButton(QStringLiteral("Browse Web Store"), this);
  store->setObjectName(QStringLiteral("store-card-web-store"));
  store->setGlyph([](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintAccountGlyph(painter, design::AccountGlyph::openInNew, box, color);
  });
  buttons->addWidget(wallet);
  buttons->addWidget(store);
  buttons->addStretch(1);
  column->addLayout(buttons);
  wallet_ = wallet;
  store_ = store;
  // Each connection keeps its own copy of the callback, so whatever it captures must live as long
  // as the card. An empty std::function would throw on the first click.
  connect(wallet_, &QAbstractButton::clicked, this, [open] { open(kWalletDownload); });
  connect(store_, &QAbstractButton::clicked, this, [open] { open(kWebStore); });
}

void StoreCompatibilityCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  browser::page_kit::paintOutlinedSurface(painter, this, 16, 0.8);
}

}  // namespace varnel::extensions
