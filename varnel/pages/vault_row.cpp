/*
 * Lays out one saved login as a card and reports clicks as signals, changing nothing itself. The
 * constructor builds a clickable head with the lock, the texts and the copy button, then a divider
 * and a footer with the delete button. The row paints the card's surface and the divider line
 * beneath its children, so the head adds only a wash for hover, focus or press. The entry and the
 * choice to show the password are fixed at construction; changing either takes a new row.
 */
#include "varnel/pages/vault_row.h"

#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel_design/icons/account_glyphs.h"
#include "varnel_design/icons/tool_glyphs.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/text_scale.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

// The lock in a square of the accent's faint tint.
class LockTile : public QWidget {
 public:
  explicit LockTile(QWidget* parent) : QWidget(parent) { setFixedSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = browser::page_kit::primary(this);
    tint.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    design::paintAccountGlyph(painter, design::AccountGlyph::lock, QRectF(10, 10, 20, 20),
                              browser::page_kit::primary(this));
  }
};

// The part of the card that opens the login: everything in it but the copy button passes clicks to it.
class RowHead : public QAbstractButton {
 public:
  explicit RowHead(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("vault-row-head"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Has the button repainted when the pointer enters or leaves, which the wash in paintEvent()
    // depends on.
    setAttribute(Qt::WA_Hover);
  }

  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // At rest nothing is drawn and the card's surface shows through.
    if (!underMouse() && !hasFocus() && !isDown()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor wash = browser::page_kit::primary(this);
    wash.setAlphaF(isDown() ? 0.1 : 0.05);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, 0), 15, 15);
  }
};

// Hides the label from the mouse, so clicks and hovering over the text count for the head.
design::ElidedLabel* passThrough(design::ElidedLabel* label) {
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

VaultRow::VaultRow(services::VaultEntry entry, bool passwordShown, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)) {
  setObjectName(QStringLiteral("vault-row"));
  auto* card = new QVBoxLayout(this);
  // The one-pixel margin keeps the children from covering the row's own edge.
  card->setContentsMargins(1, 1, 1, 1);
  card->setSpacing(0);

  head_ = new RowHead(this);
  head_->setAccessibleName(entry_.username);
  auto* headRow = new QHBoxLayout(head_);
  headRow->setContentsMargins(14, 12, 8, 12);
  headRow->setSpacing(12);
  auto* lock = new LockTile(head_);
  lock->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Aligned to the top, so the lock stays beside the user name when a wrapped password makes the
  // texts taller.
  headRow->addWidget(lock, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* username = passThrough(new design::ElidedLabel(entry_.username, 1, head_));
  username->setObjectName(QStringLiteral("vault-row-username"));
  username->setFont(design::TextScale::font(this, 15, QFont::Bold));
  texts->addWidget(username);
  auto* host = passThrough(new design::ElidedLabel(entry_.host(), 1, head_));
  host->setObjectName(QStringLiteral("vault-row-host"));
  host->setFont(design::TextScale::font(this, 13));
  browser::page_kit::setMuted(host);
  texts->addWidget(host);
  // The password label exists only in this case; shownTexts() relies on that to tell whether there
  // is a password to report.
  if (passwordShown) {
    // A plain label: the text can be read but not selected, so it is only ever copied on purpose.
    QLabel* password = browser::page_kit::plainLabel(entry_.password, 13, QFont::Normal, head_);
    password->setObjectName(QStringLiteral("vault-row-password"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font comes with its own size, so the size plainLabel() chose is read
    // before that font is replaced.
    mono.setPixelSize(password->font().pixelSize());
    password->setFont(mono);
    password->setWordWrap(true);
    password->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(password);
  }
  headRow->addLayout(texts, 1);
  // A child of the head but without the mouse pass-through, so a click on it copies and does not
  // also open the login.
  copy_ = new design::IconButton(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintToolGlyph(painter, design::ToolGlyph::copy, box, color);
      },
      QStringLiteral("Copy password"), {40, 40}, head_);
  copy_->setObjectName(QStringLiteral("vault-row-copy"));
  headRow->addWidget(copy_, 0, Qt::AlignVCenter);
  card->addWidget(head_);
  connect(head_, &QAbstractButton::clicked, this, &VaultRow::editRequested);
  connect(copy_, &QAbstractButton::clicked, this, &VaultRow::copyRequested);

  // The row paints the line itself, in the card's border colour.
  divider_ = new QWidget(this);
  divider_->setFixedHeight(1);
  divider_->setObjectName(QStringLiteral("vault-row-divider"));
  card->addWidget(divider_);

  auto* remove = new browser::TextButton(QStringLiteral("Delete"), this);
  remove->setObjectName(QStringLiteral("vault-row-delete"));
  remove->setTextColor(browser::page_kit::error(this));
  remove->setGlyph([](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintToolGlyph(painter, design::ToolGlyph::bin, box, color);
  });
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(8, 2, 8, 4);
  footer->addWidget(remove);
  footer->addStretch(1);
  card->addLayout(footer);
  delete_ = remove;
  connect(delete_, &QAbstractButton::clicked, this, &VaultRow::deleteRequested);
}

// Looks the labels up by object name, so renaming one in the constructor silently drops its text
// from this list.
QStringList VaultRow::shownTexts() const {
  QStringList texts;
  for (const char* name : {"vault-row-username", "vault-row-host"}) {
    if (auto* label = findChild<design::ElidedLabel*>(QString::fromLatin1(name))) texts.append(label->text());
  }
  if (auto* password = findChild<QLabel*>(QStringLiteral("vault-row-password")))
    texts.append(password->text());
  return texts;
}

void VaultRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  browser::page_kit::paintOutlinedSurface(painter, this, 16, 0.8);
  // Half a pixel down centres the line on the divider's one-pixel height: a top of 60 gives y =
  // 60.5.
  const double y = divider_->geometry().top() + 0.5;
  // Uses the pen the painter holds after paintOutlinedSurface(), so the line has to be drawn after
  // that call.
  painter.drawLine(QPointF(1, y), QPointF(width() - 1, y));
}

}  // namespace varnel::pages
