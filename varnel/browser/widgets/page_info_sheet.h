#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

namespace varnel::browser {

// The "Page info" sheet: the tab's title, address, connection and privacy, label then value.
class PageInfoSheet : public QWidget {
  Q_OBJECT

 public:
  using Rows = QList<QPair<QString, QString>>;

  static Rows rowsFor(const QString& title, const QString& url, bool isPrivate);

  explicit PageInfoSheet(const Rows& rows, QWidget* parent = nullptr);
};

}  // namespace varnel::browser
