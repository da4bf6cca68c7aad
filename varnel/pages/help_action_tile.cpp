/*
 * Draws a help tile that either runs an action or unfolds a list of entries beneath its title row.
 * The constructor builds the row and, for an expandable tile, the hidden entries. Mouse and
 * keyboard input both end in `activate`, which picks between the two behaviours and swaps the
 * arrow when it folds or unfolds.
 */
#include "varnel/pages/help_action_tile.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace varnel::pages {

// `content` is moved from here, so the body must read `content_`.
HelpActionTile::HelpActionTile(Content content, QWidget* parent)
    : QWidget(parent), content_(std::move(content)) {
  setObjectName(QStringLiteral("help-tile"));
  setAccessibleName(content_.title);
  setCursor(Qt::PointingHandCursor);
  // Without a focus policy the tile couldn't be reached by Tab and would get no key presses.
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 10, 16, 10);
  column->setSpacing(8);
  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  row->addWidget(new browser::PaintedIcon(libraryIcon(content_.glyph), 22, std::nullopt, this), 0,
                 Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(browser::page_kit::plainLabel(content_.title, 14.5, QFont::Medium, this));
  if (content_.subtitle) {
    QLabel* subtitle = browser::page_kit::plainLabel(*content_.subtitle, 12.5, QFont::Normal, this);
    subtitle->setWordWrap(true);
    browser::page_kit::setMuted(subtitle);
    texts->addWidget(subtitle);
  }
  row->addLayout(texts, 1);
  // The right end has room for one thing: an expandable tile shows its arrow even if a trailing
  // label is set.
  if (isExpandable()) {
    arrow_ = new browser::PaintedIcon(libraryIcon(LibraryGlyph::expandMore), 22, std::nullopt, this);
    row->addWidget(arrow_);
  } else if (content_.trailingLabel) {
    QLabel* trailing = browser::page_kit::plainLabel(*content_.trailingLabel, 13, QFont::DemiBold, this);
    QPalette palette = trailing->palette();
    palette.setColor(QPalette::WindowText, browser::page_kit::primary(this));
    trailing->setPalette(palette);
    row->addWidget(trailing);
  }
  column->addLayout(row);
  if (isExpandable()) {
    entries_ = new QWidget(this);
    entries_->setObjectName(QStringLiteral("help-entries"));
    auto* list = new QVBoxLayout(entries_);
    // The left margin of 36 is the icon's 22 plus the row's spacing of 14, which lines the entries
    // up with the title.
    list->setContentsMargins(36, 0, 0, 4);
    list->setSpacing(4);
    for (const HelpEntry& entry : content_.entries) {
      list->addWidget(browser::page_kit::plainLabel(entry.heading, 13.5, QFont::Bold, entries_));
      QLabel* text = browser::page_kit::plainLabel(entry.text, 13, QFont::Normal, entries_);
      text->setWordWrap(true);
      list->addWidget(text);
      list->addSpacing(6);
    }
    entries_->hide();
    column->addWidget(entries_);
  }
}

void HelpActionTile::activate() {
  if (!isExpandable()) {
    if (content_.action) content_.action();
    return;
  }
  expanded_ = !expanded_;
  entries_->setVisible(expanded_);
  // Deleting the old arrow also takes it out of the row's layout, so the new one lands in the same
  // last place.
  delete arrow_;
  arrow_ = new browser::PaintedIcon(
      libraryIcon(expanded_ ? LibraryGlyph::expandLess : LibraryGlyph::expandMore), 22, std::nullopt, this);
  // The casts are unchecked and rely on the constructor: the title row must stay the column's
  // first item and remain a horizontal layout.
  static_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(0)->layout())->addWidget(arrow_);
}

void HelpActionTile::mouseReleaseEvent(QMouseEvent* event) {
  // Dragging off the tile before letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
}

void HelpActionTile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    activate();
    return;
  }
  // Other keys go to the base class, so that a parent widget can still handle them.
  QWidget::keyPressEvent(event);
}

}  // namespace varnel::pages
