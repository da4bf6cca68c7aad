/*
 * Builds the two pieces of a settings page: a card, with a heading and an optional note over a
 * painted surface, and the rows that go on it. The card takes ready-made widgets from the
 * constructor's list or later through addRow, and both ways append to the same layout. A row sets
 * its texts between two optional widgets.
 */
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"

#include "varnel/browser/widgets/page_kit/card_surface.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QLabel>
#include <QVBoxLayout>

namespace varnel::browser {

BrowserSettingsCard::BrowserSettingsCard(const QString& title, std::optional<QString> subtitle,
                                         const QList<QWidget*>& children, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("browser-settings-card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(4);
  QLabel* heading = page_kit::plainLabel(title, 15, QFont::DemiBold, this);
  heading->setObjectName(QStringLiteral("browser-settings-card-title"));
  column->addWidget(heading);
  // A missing and an empty subtitle are treated alike: no label is made, so no gap is left for
  // one.
  if (subtitle && !subtitle->isEmpty()) {
    QLabel* note = page_kit::plainLabel(*subtitle, 12, QFont::Normal, this);
    note->setObjectName(QStringLiteral("browser-settings-card-subtitle"));
    note->setWordWrap(true);
    page_kit::setMuted(note);
    column->addWidget(note);
  }
  column->addSpacing(8);
  card_ = new page_kit::CardSurface(this);
  card_->setObjectName(QStringLiteral("browser-settings-card-surface"));
  rows_ = new QVBoxLayout(card_);
  rows_->setContentsMargins(0, 4, 0, 4);
  rows_->setSpacing(0);
  for (QWidget* child : children) {
    addRow(child);
  }
  column->addWidget(card_);
}

// The layout makes the row a child of the card's surface, which then owns it.
void BrowserSettingsCard::addRow(QWidget* row) { rows_->addWidget(row); }

SettingsRow::SettingsRow(QWidget* leading, const QString& title, const QString& subtitle, QWidget* trailing,
                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("settings-row"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 6, 16, 6);
  row->setSpacing(14);
  if (leading) {
    leading->setParent(this);
    // A narrower icon is given 20 pixels so that titles line up down the card: 16 margin + 20 icon
    // + 14 spacing starts the texts at 50.
    leading->setMinimumWidth(20);
    row->addWidget(leading, 0, Qt::AlignVCenter);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* heading = page_kit::plainLabel(title, 14, QFont::Medium, this);
  heading->setObjectName(QStringLiteral("settings-row-title"));
  heading->setWordWrap(true);
  texts->addWidget(heading);
  if (!subtitle.isEmpty()) {
    QLabel* note = page_kit::plainLabel(subtitle, 12, QFont::Normal, this);
    note->setObjectName(QStringLiteral("settings-row-subtitle"));
    note->setWordWrap(true);
    page_kit::setMuted(note);
    texts->addWidget(note);
  }
  // The texts take the spare width, which pushes the trailing control to the right edge.
  row->addLayout(texts, 1);
  if (trailing) {
    trailing->setParent(this);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
  }
}

}  // namespace varnel::browser
