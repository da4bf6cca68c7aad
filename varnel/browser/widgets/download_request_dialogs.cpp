/*
 * Builds two question dialogs on one shared frame and waits for the answer in a coroutine.
 * makeDialog sets up the title, the buttons and the guard, and the content is then inserted above
 * the button row. The dialog belongs to the parent and can be deleted during the wait, so it is
 * held in a QPointer and tested again afterwards. The result code tells the confirming button, the
 * cancel button and a dismissal apart.
 */
#include "varnel/browser/widgets/download_request_dialogs.h"

#include "varnel/browser/widgets/download_glyphs.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel/services/download_manager.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/kit/plain_text.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

constexpr int kWarningIconSize = 32;

// A dialog with a plain column of content and "Cancel", its default, beside the confirming button, as the
// guard lets the user answer it: a page starts the download at a moment of its choosing.
struct DialogFrame {
  // Owned by the parent until the coroutine that asked schedules its deletion; column and confirm
  // are part of it and die with it.
  QDialog* dialog;
  QVBoxLayout* column;
  QPushButton* confirm;
  SurfaceGuard* guard;
};

DialogFrame makeDialog(QWidget* parent, const QString& key, const QString& title,
                       const QString& confirmText) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(key);
  dialog->setWindowTitle(title);
  auto* column = new QVBoxLayout(dialog);
  column->addWidget(page_kit::dialogTitle(title, dialog));
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(key + QStringLiteral("-cancel"));
  QPushButton* confirm = buttons->addButton(confirmText, QDialogButtonBox::AcceptRole);
  confirm->setObjectName(key + QStringLiteral("-confirm"));
  // QDialog itself uses 0 for Rejected and 1 for Accepted, so 2 keeps a press of "Cancel" distinct
  // from closing with Escape, which gives Rejected.
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
  QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  // The stretch and the button row must stay the last two entries of the column, because content
  // is inserted at count - 2.
  column->addStretch();
  column->addWidget(buttons);
  page_kit::dressAsPanel(dialog);
  auto* guard = new SurfaceGuard(dialog);
  guard->guard(cancel, SurfaceGuard::Choice::keeps);
  guard->guard(confirm, SurfaceGuard::Choice::acts);
  // Focus starts on the button that changes nothing; a dialog with a text field moves it there
  // later.
  cancel->setFocus();
  return {dialog, column, confirm, guard};
}

QLabel* line(QDialog* dialog, QVBoxLayout* column, const QString& text, int weight = QFont::Normal) {
  QLabel* label = page_kit::plainLabel(text, 13, weight, dialog);
  label->setWordWrap(true);
  // With title, stretch and buttons in the column the count is 3, so the first line goes to index
  // 1, right below the title, and the next one to index 2.
  column->insertWidget(column->count() - 2, label);
  return label;
}

}  // namespace

QCoro::Task<std::optional<bool>> DownloadRequestDialogs::confirmDangerous(QPointer<QWidget> parent,
                                                                          QString url, QString fileName) {
  if (!parent) co_return std::nullopt;
  const DialogFrame frame = makeDialog(parent, QStringLiteral("dangerous-download-dialog"),
                                       QStringLiteral("Download this file?"), QStringLiteral("Download"));
  // The raw pointers in frame are used before the wait only; after it, this pointer tells whether
  // the dialog still exists.
  QPointer<QDialog> dialog = frame.dialog;
  // Drawn, like the rest of the browser's glyphs: the app's style gives message boxes no icon.
  auto* icon = new PaintedIcon(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        paintDownloadGlyph(painter, DownloadGlyph::warning, box, color);
      },
      kWarningIconSize, page_kit::error(dialog), dialog);
  icon->setObjectName(QStringLiteral("dangerous-download-icon"));
  // Index 0 is above the title. Lines added later count from the end, so the extra entry does not
  // disturb their order.
  frame.column->insertWidget(0, icon);
  // A name or a host with nothing to break at would run out of the panel and hide its end, the type.
  line(dialog, frame.column, design::breakableText(fileName), QFont::Bold)
      ->setObjectName(QStringLiteral("dangerous-download-name"));
  line(dialog, frame.column,
       QStringLiteral("Source: ") + design::breakableText(services::DownloadManager::domainOf(url)));
  const bool https = services::DownloadManager::isHttpsUrl(url);
  QLabel* connection =
      line(dialog, frame.column,
           https ? QStringLiteral("Connection: HTTPS") : QStringLiteral("Connection: HTTP (not encrypted)"));
  connection->setObjectName(QStringLiteral("dangerous-download-connection"));
  if (!https) page_kit::setTextColor(connection, page_kit::error(dialog));
  line(dialog, frame.column,
       QStringLiteral(
           "This file type can run code or install software on your device. Only continue if you trust "
           "the source. VARNEL will not install it for you."));
  const int result = co_await design::openDialog(dialog);
  if (dialog) dialog->deleteLater();
  // Accepted and the code of the cancel button are the two definite answers; every other code
  // means that the question was left unanswered.
  if (result == QDialog::Accepted) co_return true;
  if (result == 2) co_return false;
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DownloadRequestDialogs::askSaveLocation(QPointer<QWidget> parent,
                                                                            QString folder,
                                                                            QString fileName) {
  if (!parent) co_return std::nullopt;
  const DialogFrame frame = makeDialog(parent, QStringLiteral("save-location-dialog"),
                                       QStringLiteral("Save file"), QStringLiteral("Save"));
  QPointer<QDialog> dialog = frame.dialog;
  line(dialog, frame.column, QStringLiteral("File: ") + fileName);
  line(dialog, frame.column, QStringLiteral("Save to folder:"));
  auto* field = new QLineEdit(folder, dialog);
  field->setObjectName(QStringLiteral("save-location-field"));
  field->addAction(dialog->style()->standardIcon(QStyle::SP_DirIcon), QLineEdit::LeadingPosition);
  frame.column->insertWidget(frame.column->count() - 2, field);
  // Takes the focus that makeDialog gave to "Cancel", so the user can edit the folder at once. The
  // field is then tied to the confirming button through the guard rather than connected to accept
  // directly.
  field->setFocus();
  frame.guard->submits(field, frame.confirm);
  const int result = co_await design::openDialog(dialog);
  // "Cancel" and a dismissal mean the same here, unlike in confirmDangerous. The dialog must still
  // exist because the field read below is its child.
  if (!dialog || result != QDialog::Accepted) {
    if (dialog) dialog->deleteLater();
    co_return std::nullopt;
  }
  // Copied out before the dialog is scheduled for deletion. A field with nothing but spaces trims
  // to empty and so yields the preset folder.
  const QString chosen = field->text().trimmed();
  dialog->deleteLater();
  co_return chosen.isEmpty() ? folder : chosen;
}

}  // namespace varnel::browser
