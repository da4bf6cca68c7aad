#pragma once

#include "varnel/browser/home/home_suggestion_rows.h"

#include <QFrame>
#include <QList>

class QVBoxLayout;

namespace varnel::browser {

// The panel under the home search box: one row per suggestion, then always "Ask Olvek about this".
// Its rows take no keyboard focus, so pressing one leaves the field's focus for the page to end.
class HomeSuggestionPanel : public QFrame {
  Q_OBJECT

 public:
  explicit HomeSuggestionPanel(QWidget* parent = nullptr);

  void setRows(const QList<HomeSuggestion>& rows);
  const QList<HomeSuggestion>& rows() const { return rows_; }
  void refreshLook();

 signals:
  void chosen(const HomeSuggestion& row);
  void askChosen();

 private:
  QList<HomeSuggestion> rows_;
  QVBoxLayout* layout_;
};

}  // namespace varnel::browser
