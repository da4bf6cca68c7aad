#pragma once

#include "varnel/browser/context_menu_items.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace varnel::browser {

// The body of the context menu's sheet: a header with the target's title and address, then one row
// per command of ContextMenuItems, or a note when there is none. A command closes the sheet first; a
// copy hands its text and confirmation to `copy`.
class ContextMenuSheet : public QWidget {
  Q_OBJECT

 public:
  using Copy = std::function<void(const QString& text, const QString& message)>;

  static inline const QString kNoActions = QStringLiteral("No actions are available for this item.");

  ContextMenuSheet(const ContextMenuTarget& target, std::function<void()> onClose,
                   const ContextMenuActions& actions, Copy copy, QWidget* parent = nullptr);

  QList<QAbstractButton*> rows() const;
  // The button of the command labelled `label`; none when the menu does not offer it.
  QAbstractButton* row(const QString& label) const;
};

}  // namespace varnel::browser
