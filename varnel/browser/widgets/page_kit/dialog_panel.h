#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QWidget;

namespace varnel::browser::page_kit {

// The kit's look for a dialog: a rounded panel in the colours of the window it opens from, edged in
// the outline colour, without the window manager's frame. It stays above its window, keeps its place when
// its content makes it grow, follows a drag on its background, closes on Escape as any dialog does, and gives
// the keys back to what had them in the window once it closes. Its buttons follow the panels' one order, and
// a message box's text starts where the rest of its content does. Call it once the dialog's content is built.
void dressAsPanel(QDialog* dialog);

// The one order of every panel's buttons, whatever the desktop: the dismissive ones first, the accepting
// one last, on the right.
void orderButtons(QDialogButtonBox* buttons);

// The title such a dialog shows at its top, where no title bar names it.
QLabel* dialogTitle(const QString& text, QWidget* parent);

}  // namespace varnel::browser::page_kit
