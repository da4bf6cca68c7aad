/*
 * Lays out the context menu for one target from the commands that ContextMenuItems::build returns.
 * Each command becomes a flat button whose click handler carries its own copies of the command and
 * the callbacks. The sheet stores none of this in members: rows() and row() find the buttons again
 * by the object name and accessible name that itemRow() gives them. The content is fixed at
 * construction, so another target needs a new sheet.
 */
#include "varnel/browser/widgets/context_menu_sheet.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/browser_icon.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/text_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// Several commands share a symbol: a new tab, a private tab and a bookmark all show the plus.
// Open, copy and info leave the switch and get the link symbol. With no default case, a compiler
// can warn when an added icon is not handled.
design::BrowserSymbol symbolFor(ContextMenuIcon icon) {
  switch (icon) {
    case ContextMenuIcon::newTab:
    case ContextMenuIcon::privateTab:
    case ContextMenuIcon::bookmark:
      return design::BrowserSymbol::plus;
    case ContextMenuIcon::download:
      return design::BrowserSymbol::chevron;
    case ContextMenuIcon::search:
      return design::BrowserSymbol::search;
    case ContextMenuIcon::assistant:
      return design::BrowserSymbol::assistant;
    case ContextMenuIcon::reload:
      return design::BrowserSymbol::reload;
    case ContextMenuIcon::back:
      return design::BrowserSymbol::back;
    case ContextMenuIcon::forward:
      return design::BrowserSymbol::forward;
    case ContextMenuIcon::share:
      return design::BrowserSymbol::send;
    case ContextMenuIcon::open:
    case ContextMenuIcon::copy:
    case ContextMenuIcon::info:
      break;
  }
  return design::BrowserSymbol::link;
}

// One dense row: the icon at 20, the label at 14.
QPushButton* itemRow(const ContextMenuItem& item, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QStringLiteral("context-menu-item"));
  // The button has no text of its own, only a label laid out inside it, so screen readers and
  // row() depend on this name.
  button->setAccessibleName(item.label);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(40);
  auto* line = new QHBoxLayout(button);
  line->setContentsMargins(16, 0, 16, 0);
  line->setSpacing(16);
  line->addWidget(new design::BrowserIcon(symbolFor(item.icon), 20, std::nullopt, button));
  QLabel* label = page_kit::plainLabel(item.label, 14, QFont::Normal, button);
  // Lets presses and hover over the text go to the button beneath it.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  line->addWidget(label, 1);
  return button;
}

}  // namespace

ContextMenuSheet::ContextMenuSheet(const ContextMenuTarget& target, std::function<void()> onClose,
                                   const ContextMenuActions& actions, Copy copy, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("context-menu-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(0);

  const QList<ContextMenuItem> items = ContextMenuItems::build(target, actions);
  // With no commands the sheet holds only the note: the return skips the header too, and rows()
  // comes back empty.
  if (items.isEmpty()) {
    QLabel* none = page_kit::plainLabel(kNoActions, 12, QFont::Normal, this);
    none->setObjectName(QStringLiteral("context-menu-empty"));
    page_kit::setMuted(none);
    none->setContentsMargins(16, 12, 16, 12);
    column->addWidget(none);
    return;
  }

  if (target.title || target.url) {
    auto* header = new QWidget(this);
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(16, 4, 16, 8);
    lines->setSpacing(2);
    // A title made only of spaces gets no line; any other title is shown as given, untrimmed.
    if (target.title && !target.title->trimmed().isEmpty()) {
      auto* title = new design::ElidedLabel(*target.title, 1, header);
      title->setObjectName(QStringLiteral("context-menu-title"));
      QFont font = title->font();
      font.setWeight(QFont::DemiBold);
      title->setFont(font);
      lines->addWidget(title);
    }
    if (target.url) {
      auto* url = new design::ElidedLabel(*target.url, 1, header);
      url->setObjectName(QStringLiteral("context-menu-url"));
      url->setFont(design::TextScale::font(url, 12));
      page_kit::setMuted(url);
      lines->addWidget(url);
    }
    column->addWidget(header);
  }

  for (const ContextMenuItem& item : items) {
    QPushButton* button = itemRow(item, this);
    // The command and both callbacks are captured by value, because the click comes long after the
    // constructor's arguments are gone. The sheet is the connection's context, so the connection
    // ends with it.
    connect(button, &QPushButton::clicked, this, [item, onClose, copy] {
      if (item.copyText) {
        // A command with copy text ends here, so its action is not run even if it has one.
        if (onClose) onClose();
        if (copy) copy(*item.copyText, item.copiedMessage);
        return;
      }
      if (onClose) onClose();
      if (item.action) item.action();
    });
    column->addWidget(button);
  }
}

QList<QAbstractButton*> ContextMenuSheet::rows() const {
  QList<QAbstractButton*> out;
  // The name filter leaves out any other button below the sheet.
  for (QPushButton* button : findChildren<QPushButton*>(QStringLiteral("context-menu-item"))) out << button;
  return out;
}

QAbstractButton* ContextMenuSheet::row(const QString& label) const {
  for (QAbstractButton* button : rows()) {
    // The match is exact and the first one wins if two commands share a label.
    if (button->accessibleName() == label) return button;
  }
  return nullptr;
}

}  // namespace varnel::browser
