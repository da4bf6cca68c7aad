#pragma once

#include "varnel/devtools/network_event.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace varnel::devtools {

class SwapArea;

// The Network tab: the page loads the browser recorded, filtered by address. The engine reports no
// request details, so every row reads GET and "not reported", under a notice that says so.
class NetworkPanel : public QWidget {
  Q_OBJECT

 public:
  NetworkPanel(NetworkEvents events, QWidget* parent = nullptr);

  void setEvents(NetworkEvents events);

  QLineEdit* filterField() const { return filter_; }
  QLabel* countLabel() const { return count_; }
  // The addresses of the rows shown, in order.
  QStringList shownUrls() const { return shownUrls_; }
  bool showsNotice() const;
  // The note shown instead of rows, or empty.
  QString shownNote() const { return note_; }

 private:
  void refresh();

  NetworkEvents events_;
  QString filterText_;
  QLineEdit* filter_;
  QLabel* count_;
  SwapArea* body_;
  QWidget* notice_ = nullptr;
  QStringList shownUrls_;
  QString note_;
};

}  // namespace varnel::devtools
