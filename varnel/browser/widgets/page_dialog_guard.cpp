/*
 * Walks the button boxes of a dialog a page called up, sorts each button into acting or keeping
 * for a SurfaceGuard, and for a file dialog adds the file lists and the name field.
 */
#include "varnel/browser/widgets/page_dialog_guard.h"

#include "engine/page_dialogs.h"
#include "varnel/browser/widgets/surface_guard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>

namespace varnel::browser {

void PageDialogGuard::install(QObject* owner) { engine::PageDialogs::instance().setGuard(owner, &guard); }

void PageDialogGuard::guard(QWidget* dialog) {
  auto* guard = new SurfaceGuard(dialog);
  QAbstractButton* accept = nullptr;
  for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
    for (QAbstractButton* button : box->buttons()) {
      const QDialogButtonBox::ButtonRole role = box->buttonRole(button);
      const bool acts = role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole;
      // Where several buttons accept, the last one found stands for them at the name field below;
      // with none, that field is left alone.
      if (acts) accept = button;
      guard->guard(button, acts ? SurfaceGuard::Choice::acts : SurfaceGuard::Choice::keeps);
    }
  }
  if (!qobject_cast<QFileDialog*>(dialog)) return;
  // A double click on a file in the list chooses it, as "Open" does.
  for (const char* name : {"listView", "treeView"}) {
    // Both views are looked up by the names Qt's own file dialog gives them; one that is not there
    // is skipped.
    if (auto* files = dialog->findChild<QAbstractItemView*>(QLatin1String(name)))
      guard->guard(files, SurfaceGuard::Choice::acts);
  }
  if (auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); fileName && accept)
    guard->submits(fileName, accept);
}

}  // namespace varnel::browser
