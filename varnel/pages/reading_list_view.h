#pragma once

#include "varnel_core/reading_list_item.h"

#include <QList>
#include <QString>

namespace varnel::pages {

// The reading list split into what is still to read and what has been read, with the filter's tab
// labels: "To read (3)", and no count while a side is empty.
struct ReadingListView {
  QList<ReadingListItem> unread;
  QList<ReadingListItem> read;

  static ReadingListView of(const QList<ReadingListItem>& items);
  QString toReadLabel() const { return label(QStringLiteral("To read"), unread.size()); }
  QString readLabel() const { return label(QStringLiteral("Read"), read.size()); }

 private:
  static QString label(const QString& name, qsizetype count);
};

}  // namespace varnel::pages
