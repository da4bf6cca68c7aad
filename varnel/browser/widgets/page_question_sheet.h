#pragma once

#include "foundation/async/completion.h"
#include "varnel/browser/widgets/question_dialog.h"
#include "varnel_design/kit/sheet_overlay.h"

#include <QCoroTask>

#include <optional>

class QAbstractButton;
class QLabel;

namespace varnel::browser {

// A question about one tab's page, asked over that page alone: the sheet rises inside the page's own
// area, so the tab strip, the toolbar and the window's keys stay usable while it is up, and closing or
// leaving the tab takes the question with it. Escape, a click beside the sheet and the `no` button all
// answer no. The texts are plain.
class PageQuestionSheet : public design::BottomSheet {
  Q_OBJECT

 public:
  PageQuestionSheet(QWidget* page, const Question& question);
  ~PageQuestionSheet() override;

  // True for `yes`, false for `no`, nothing when the sheet went otherwise (dismissed, or gone with the
  // page).
  QCoro::Task<std::optional<bool>> answer() const { return answer_.wait(); }

  QString title() const;
  QString text() const;
  // The keys go back to the careful answer, as when the sheet opened.
  void takeKeys();

 protected:
  // The page's own shortcuts would take Escape from the sheet.
  bool event(QEvent* event) override;

 private:
  struct Parts;
  static Parts partsOf(const Question& question);
  PageQuestionSheet(QWidget* page, const Parts& parts);
  void give(bool answer);

  QLabel* title_;
  QLabel* text_;
  QAbstractButton* no_;
  foundation::async::Completion<std::optional<bool>> answer_;
};

}  // namespace varnel::browser
