#include "varnel/browser/widgets/question_dialog.h"

#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel_design/kit/open_dialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace varnel::browser {

QCoro::Task<std::optional<bool>> askQuestion(QPointer<QWidget> parent, Question question) {
  if (!parent) co_return std::nullopt;
  QPointer<QMessageBox> box = new QMessageBox(parent);
  box->setObjectName(question.key);
  box->setWindowTitle(question.title);
  box->setTextFormat(Qt::PlainText);
  box->setText(question.title);
  box->setInformativeText(question.text);
  QPushButton* no = box->addButton(question.no, QMessageBox::RejectRole);
  no->setObjectName(question.key + QStringLiteral("-no"));
  QPushButton* yes = box->addButton(question.yes, QMessageBox::AcceptRole);
  yes->setObjectName(question.key + QStringLiteral("-yes"));
  box->setEscapeButton(static_cast<QAbstractButton*>(nullptr));
  // A page made the request at a moment of its choosing: the declining answer has the keys as it opens, and
  // what the page asks for is granted only by the user's own act on the other button.
  box->setDefaultButton(no);
  auto* guard = new SurfaceGuard(box);
  guard->guard(no, SurfaceGuard::Choice::keeps);
  guard->guard(yes, SurfaceGuard::Choice::acts);
  page_kit::dressAsPanel(box);
  co_await design::openDialog(box);
  if (!box) co_return std::nullopt;
  std::optional<bool> answer;
  if (box->clickedButton() == yes) answer = true;
  if (box->clickedButton() == no) answer = false;
  box->deleteLater();
  co_return answer;
}

}  // namespace varnel::browser
