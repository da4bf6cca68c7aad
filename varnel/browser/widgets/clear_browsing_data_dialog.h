#pragma once

#include "varnel/app/browsing_data_selection.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>

class QCheckBox;
class QPushButton;

namespace varnel::browser {

// Lets the user choose which kinds of stored data to remove; removes nothing itself.
class ClearBrowsingDataDialog : public QDialog {
  Q_OBJECT

 public:
  // What the browser says about the website storage it can clear.
  static inline const QString kRegularStorageScope = QStringLiteral(
      "Site storage in the regular Qt WebEngine profile. Cookies and private storage are separate.");

  // The choice once confirmed; nothing when cancelled or closed otherwise.
  static QCoro::Task<std::optional<app::BrowsingDataSelection>> show(QPointer<QWidget> context,
                                                                     bool regularEngineAvailable,
                                                                     bool showWebsiteStorage,
                                                                     std::optional<QString> storageScopeText);

  ClearBrowsingDataDialog(bool regularEngineAvailable, bool showWebsiteStorage,
                          const std::optional<QString>& storageScopeText, QWidget* parent = nullptr);

  app::BrowsingDataSelection selection() const;
  QList<QCheckBox*> checkBoxes() const;
  QPushButton* clearButton() const { return clear_; }

 private:
  QCheckBox* add(const QString& key, const QString& title, const std::optional<QString>& subtitle,
                 bool enabled);
  void updateClear();

  QCheckBox* history_;
  QCheckBox* searches_;
  QCheckBox* downloads_;
  QCheckBox* conversations_;
  QCheckBox* agentRecords_;
  QCheckBox* cookies_;
  QCheckBox* cache_;
  QCheckBox* storage_ = nullptr;
  QPushButton* clear_ = nullptr;
  QList<QCheckBox*> boxes_;
};

}  // namespace varnel::browser
