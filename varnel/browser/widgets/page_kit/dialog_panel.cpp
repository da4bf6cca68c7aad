#include "varnel/browser/widgets/page_kit/dialog_panel.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/kit/return_keys.h"
#include "varnel_design/theme_applier.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpacerItem>
#include <QTextEdit>
#include <QWindow>

namespace varnel::browser::page_kit {

namespace {

constexpr double kCornerRadius = 22;

QPainterPath panelShape(const QRectF& rect) {
  QPainterPath path;
  path.addRoundedRect(rect, kCornerRadius, kCornerRadius);
  return path;
}

// A message box without an icon keeps a fixed spacer where the icon would be, which would set its text
// in from its buttons and from every other panel's content.
void dropIconSpace(QMessageBox* box) {
  auto* grid = qobject_cast<QGridLayout*>(box->layout());
  if (!grid || box->icon() != QMessageBox::NoIcon) return;
  for (int i = 0; i < grid->count(); ++i) {
    QSpacerItem* spacer = grid->itemAt(i)->spacerItem();
    if (!spacer || spacer->sizeHint().width() == 0) continue;
    spacer->changeSize(0, spacer->sizeHint().height(), QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  // Nor may the spacing before the text or, where the buttons are wider than the text, their extra width
  // open the emptied column again.
  grid->setHorizontalSpacing(0);
  grid->setColumnStretch(1, 1);
  grid->invalidate();
}

// Before its layout gives a shown panel a new size, tells the panel's window where the panel stands. A
// window manager that placed the panel can leave the window believing it stands at the screen's corner while
// the panel knows its place; Qt asks for the new size at the window's idea of its place, and the panel would
// leave the page it is over for the tab strip, the page left undrawn behind. The whole application is
// watched, as the layout takes its request before the panel's own filters do.
class PlaceKeeper : public QObject {
 public:
  explicit PlaceKeeper(QDialog* dialog) : QObject(dialog), dialog_(dialog) { qApp->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != dialog_ || event->type() != QEvent::LayoutRequest || !dialog_->isVisible()) return false;
    QWindow* window = dialog_->windowHandle();
    const QPoint place = dialog_->geometry().topLeft();
    if (window && window->position() != place) window->setPosition(place);
    return false;
  }

 private:
  QDialog* dialog_;
};

// Watches the dressed dialog: keeps its shape to its size, paints it, and hands the keys back.
class DialogPanel : public QObject {
 public:
  explicit DialogPanel(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != dialog_) return false;
    switch (event->type()) {
      case QEvent::Resize:
        // A mask rather than a see-through window: without a compositor the corners would show black.
        dialog_->setMask(QRegion(panelShape(dialog_->rect()).toFillPolygon().toPolygon()));
        break;
      case QEvent::Paint:
        paint();
        break;
      case QEvent::Show:
        // A message box lays itself out anew when its texts change, so its spacer may be back.
        if (auto* box = qobject_cast<QMessageBox*>(dialog_)) dropIconSpace(box);
        fitHeightToLines();
        remember();
        leaveFieldsWithTab();
        // The keys go to the panel's first field once it is up, also where no window manager activates
        // it: asked before, the activation of a window not yet shown is dropped.
        QMetaObject::invokeMethod(
            dialog_, [dialog = dialog_] { dialog->activateWindow(); }, Qt::QueuedConnection);
        break;
      case QEvent::Hide:
        giveBack();
        break;
      case QEvent::MouseButtonPress:
        // Without a title bar the panel itself is where it is taken to move it.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && dialog_->windowHandle())
          dialog_->windowHandle()->startSystemMove();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // The surface over whatever the window filled in, so the panel has the theme's colours under any
  // style; its rounded edge in place of the square one the style may draw.
  void paint() {
    QPainter painter(dialog_);
    paintOutlinedSurface(painter, dialog_, kCornerRadius, 1.0);
  }

  // Qt makes a window as tall as its wrapped lines need at the width it first asked for, then keeps that
  // width within its least width and the screen: at a larger text size the lines it now wraps onto would
  // be clipped, and where it widened the window, room would be left under them. A size the dialog's maker
  // chose is only ever made taller.
  void fitHeightToLines() {
    const QLayout* layout = dialog_->layout();
    if (!layout || !layout->hasHeightForWidth()) return;
    const int needed = layout->totalHeightForWidth(dialog_->width());
    const bool sizedByQt = !dialog_->testAttribute(Qt::WA_Resized);
    if (needed > dialog_->height() || (sizedByQt && needed < dialog_->height())) {
      dialog_->resize(dialog_->width(), needed);
    }
  }

  // A multi-line field would take Tab as a character and keep the keys: a user without a mouse could
  // never reach the buttons after it.
  void leaveFieldsWithTab() {
    for (QPlainTextEdit* field : dialog_->findChildren<QPlainTextEdit*>()) field->setTabChangesFocus(true);
    for (QTextEdit* field : dialog_->findChildren<QTextEdit*>()) field->setTabChangesFocus(true);
  }

  void remember() {
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused->window() != dialog_) focusBefore_ = focused;
  }

  // The window under a closed dialog gets the keys again even where no window manager hands them back.
  void giveBack() {
    if (!focusBefore_ || !focusBefore_->isVisible()) return;
    design::returnKeys(focusBefore_->window(), focusBefore_);
  }

  QDialog* dialog_;
  QPointer<QWidget> focusBefore_;
};

}  // namespace

void dressAsPanel(QDialog* dialog) {
  dialog->setWindowFlag(Qt::FramelessWindowHint);
  if (const QWidget* parent = dialog->parentWidget()) design::adoptLook(dialog, parent);
  for (QDialogButtonBox* buttons : dialog->findChildren<QDialogButtonBox*>()) orderButtons(buttons);
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) dropIconSpace(box);
  dialog->installEventFilter(new DialogPanel(dialog));
  new PlaceKeeper(dialog);
}

void orderButtons(QDialogButtonBox* buttons) {
  // The order the desktops of this platform share; the style's own default differs from one desktop, or
  // none, to the next.
  buttons->setStyleSheet(QStringLiteral("QDialogButtonBox { button-layout: %1; }")
                             .arg(static_cast<int>(QDialogButtonBox::GnomeLayout)));
}

QLabel* dialogTitle(const QString& text, QWidget* parent) {
  QLabel* title = plainLabel(text, 18, QFont::Bold, parent);
  title->setObjectName(QStringLiteral("dialog-title"));
  return title;
}

}  // namespace varnel::browser::page_kit
