#pragma once

#include "varnel_core/tab_group.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;

namespace varnel::browser {

// "Add tab to group": one row per group (checked for the tab's own group), then "New group". Accepted
// with the chosen group's id, or kNewGroup.
class AddToGroupDialog : public QDialog {
  Q_OBJECT

 public:
  // Never a group id: the tab manager's ids are UUIDs.
  static inline const QString kNewGroup = QStringLiteral("__new_group__");

  AddToGroupDialog(const QList<TabGroup>& groups, const std::optional<QString>& currentGroupId,
                   QWidget* parent = nullptr);

  const std::optional<QString>& chosen() const { return chosen_; }
  void choose(const QString& value);

 private:
  std::optional<QString> chosen_;
};

// "New tab group": a name of at most 48 characters, trimmed; "Create" and Enter only with a name.
class NewTabGroupDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxName = 48;

  explicit NewTabGroupDialog(QWidget* parent = nullptr);

  QString pendingName() const { return pending_; }
  QLineEdit* field() const { return field_; }
  QPushButton* createButton() const { return create_; }

 private:
  void submit();

  QLineEdit* field_;
  QPushButton* create_;
  QString pending_;
};

}  // namespace varnel::browser
