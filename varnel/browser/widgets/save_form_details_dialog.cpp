/*
 * Lists the form details about to be stored and lets the user agree or decline. `ask` is the way
 * in: it creates the dialog, awaits its result and turns that into a bool. The constructor builds
 * the scrolling list, one label for each field with its text from `lineText`, and puts both
 * buttons under a `SurfaceGuard`.
 */
#include "varnel/browser/widgets/save_form_details_dialog.h"

#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel_design/kit/open_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// The format is fixed because QLabel would otherwise guess it from the text: a value such as
// "<b>x</b>" has to appear with its tags, as it would be saved, and not as a bold x.
QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setText(text);
  return label;
}

}  // namespace

SaveFormDetailsDialog::SaveFormDetailsDialog(const QString& name,
                                             const QList<services::AutomationFormField>& fields,
                                             QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("save-form-details-dialog"));
  setWindowTitle(QStringLiteral("Save these form details?"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(page_kit::dialogTitle(QStringLiteral("Save these form details?"), this));

  // Made without a parent, since the scroll area takes ownership in `setWidget`. The fixed width
  // gives the wrapped labels a known line length, so long values grow downwards.
  auto* content = new QWidget();
  content->setFixedWidth(kContentWidth);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(
      plainLabel(QStringLiteral("These permitted fields will be saved in platform secure storage on "
                                "this device as ") +
                     name + QStringLiteral(". AI receives no field values."),
                 content));
  column->addSpacing(12);
  for (const services::AutomationFormField& field : fields) {
    QLabel* line = plainLabel(lineText(field), content);
    // The lines share one object name, so they are looked up as a group and told apart by their
    // order, which is that of `fields`.
    line->setObjectName(QStringLiteral("save-form-details-field"));
    line->setContentsMargins(0, 4, 0, 4);
    column->addWidget(line);
  }
  column->addSpacing(12);
  column->addWidget(plainLabel(
      QStringLiteral("Passwords, OTPs, payment codes and identity-verification fields are excluded."),
      content));
  column->addStretch(1);

  auto* scroll = new QScrollArea(this);
  // The column has to be complete by now: with `setWidgetResizable(false)` the area does not fit
  // the content to itself, and the content keeps its own size.
  scroll->setWidget(content);
  scroll->setWidgetResizable(false);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The 16 beyond the content, 446 in all, leave room for the vertical scroll bar. The horizontal
  // one is off, so in a narrower area the ends of the lines could not be reached.
  scroll->setMinimumWidth(kContentWidth + 16);
  layout->addWidget(scroll, 1);

  auto* buttons = new QDialogButtonBox(this);
  notNow_ = buttons->addButton(QStringLiteral("Not now"), QDialogButtonBox::RejectRole);
  save_ = buttons->addButton(QStringLiteral("Save on this device"), QDialogButtonBox::AcceptRole);
  notNow_->setObjectName(QStringLiteral("save-form-details-not-now"));
  save_->setObjectName(QStringLiteral("save-form-details-save"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  page_kit::dressAsPanel(this);
  // The agent asks at a moment a page may have brought about: saving waits for the user's own act.
  auto* guard = new SurfaceGuard(this);
  guard->guard(notNow_, SurfaceGuard::Choice::keeps);
  guard->guard(save_, SurfaceGuard::Choice::acts);
  // The keys start on the answer that saves nothing.
  notNow_->setFocus(Qt::OtherFocusReason);
}

// Label "City" and value "Oslo" give "City: Oslo"; with an empty label and the name "addr_city"
// the line is "addr_city: Oslo". The value is neither trimmed nor shortened, so the user sees just
// what it holds.
QString SaveFormDetailsDialog::lineText(const services::AutomationFormField& field) {
  return (field.label.isEmpty() ? field.name : field.label) + QStringLiteral(": ") + field.value;
}

// `name` and `fields` are taken by value because the coroutine may outlive the caller's own
// copies. `parent` is used only before the first wait.
QCoro::Task<bool> SaveFormDetailsDialog::ask(QWidget* parent, QString name,
                                             QList<services::AutomationFormField> fields) {
  QPointer<SaveFormDetailsDialog> dialog = new SaveFormDetailsDialog(name, fields, parent);
  const int code = co_await design::openDialog(dialog);
  // The parent may have deleted the dialog during the wait, and the QPointer is null then.
  // Otherwise it is deleted here, as a finished dialog is only hidden.
  if (dialog) dialog->deleteLater();
  co_return code == QDialog::Accepted;
}

}  // namespace varnel::browser
