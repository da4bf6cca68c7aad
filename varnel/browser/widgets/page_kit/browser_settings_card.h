#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace varnel::browser {

// A titled group of settings rows on a rounded, outlined card, with space after it.
class BrowserSettingsCard : public QWidget {
  Q_OBJECT

 public:
  BrowserSettingsCard(const QString& title, std::optional<QString> subtitle, const QList<QWidget*>& children,
                      QWidget* parent = nullptr);

  // Adds a row at the end of the card.
  void addRow(QWidget* row);
  QWidget* card() const { return card_; }

 private:
  QWidget* card_;
  QVBoxLayout* rows_;
};

// A settings row: a muted leading icon, a medium title, a muted subtitle, then a trailing control.
class SettingsRow : public QWidget {
  Q_OBJECT

 public:
  SettingsRow(QWidget* leading, const QString& title, const QString& subtitle, QWidget* trailing,
              QWidget* parent = nullptr);
};

}  // namespace varnel::browser
