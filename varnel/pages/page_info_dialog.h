#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

namespace varnel::pages {

// "Page info": label and value lines, the full address as selectable text, written as people read it and
// copy it (design::editableAddressIn: as people read it where no installed font would draw a box), and a note
// on why it is kept whole, with one "Close" button.
class PageInfoDialog : public QDialog {
  Q_OBJECT

 public:
  PageInfoDialog(const QList<QPair<QString, QString>>& lines, const QString& url, const QString& note,
                 QWidget* parent = nullptr);
};

}  // namespace varnel::pages
