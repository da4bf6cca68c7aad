#pragma once

#include "varnel/browser/home/home_suggestion_rows.h"
#include "varnel/services/omnibox_choice.h"

#include <QFrame>
#include <QList>

#include <optional>

class QVBoxLayout;

namespace varnel::browser {

// The panel under the home search box: the line the page has to say about the text, if any, with its
// button, then one row per suggestion, then "Ask Olvek about this" where the page offers it. Its rows take no
// keyboard focus, so pressing one leaves the field's focus for the page to end; the page moves the highlight
// with the keys.
class HomeSuggestionPanel : public QFrame {
  Q_OBJECT

 public:
  explicit HomeSuggestionPanel(QWidget* parent = nullptr);

  // The rows, none highlighted, and whether the ask row follows them; the line stays.
  void setRows(const QList<HomeSuggestion>& rows, bool askRow = true);
  const QList<HomeSuggestion>& rows() const { return rows_; }
  bool hasAskRow() const { return askRow_; }
  // -1 none, 0 .. n-1 a row, n the ask row.
  void setHighlighted(int highlighted);
  int highlighted() const { return highlighted_; }
  void setNote(const std::optional<services::OmniboxNote>& note);
  const std::optional<services::OmniboxNote>& note() const { return note_; }
  void refreshLook();

 signals:
  void chosen(const HomeSuggestion& row);
  void askChosen();
  // The line's button, with the text the line is about.
  void noteActionChosen(const QString& typed);

 private:
  void rebuild();
  void addNote();

  QList<HomeSuggestion> rows_;
  bool askRow_ = true;
  int highlighted_ = -1;
  std::optional<services::OmniboxNote> note_;
  QVBoxLayout* layout_;
};

}  // namespace varnel::browser
