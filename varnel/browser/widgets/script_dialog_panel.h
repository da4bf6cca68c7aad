#pragma once

#include "foundation/async/completion.h"
#include "varnel_design/kit/overlay_host.h"
#include "webview_windows/script_dialog.h"

#include <QCoroTask>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace varnel::browser {

// The host a question from `url` is told as coming from; empty when the address names none.
QString askerHost(const QString& url);

// A page's alert, confirm or prompt as a panel of the browser's own, over that page alone: the tab strip,
// the other tabs, the menu and the window's keys stay usable while it is up, a tab in the background
// holds its question until it is shown, and closing the tab takes the question with it. It names who
// asks ("a.example says"; a long host on two lines, its start cut, never its end), shows the page's message
// as plain text, broken anywhere when a word does not fit and scrolling within a panel that stays inside
// the page, for a prompt a field holding the page's starting text, and "OK" (with "Cancel" for a
// question). From the page's second question on it offers to stop the page asking. Escape and Cancel
// dismiss it. It takes the keys only when it comes into view, so a page asking from the background
// catches nothing typed in the tab in front; an alert or a confirm takes them on its card, where Space and
// letters typed for the page do nothing, and Enter answers it only when both its press and its release
// reach the panel: an Enter begun elsewhere, or repeated from a key held down before, answers nothing.
class ScriptDialogPanel : public design::OverlayHost {
  Q_OBJECT

 public:
  static inline const QString kStopAsking = QStringLiteral("Don't let this page ask more questions");

  ScriptDialogPanel(const webview_windows::ScriptDialog& dialog, QWidget* page);
  ~ScriptDialogPanel() override;

  // Shows the panel over `page` and gives the user's answer; dismissed when `page` is gone.
  static QCoro::Task<webview_windows::ScriptDialogAnswer> ask(QPointer<QWidget> page,
                                                              webview_windows::ScriptDialog dialog);

  QString title() const;
  QLabel* titleLabel() const { return title_; }
  QLineEdit* field() const { return field_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  // Present from the page's second question on.
  QCheckBox* stopAsking() const { return stopAsking_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void windowResized() override;

 private:
  void give(bool accepted);
  void place();

  QWidget* card_;
  QLabel* title_;
  QTextEdit* message_;
  // The height the whole message takes, up to what a question is allowed.
  int messageHeight_ = 0;
  QLineEdit* field_ = nullptr;
  QPushButton* ok_;
  QPushButton* cancel_ = nullptr;
  QCheckBox* stopAsking_ = nullptr;
  QPointer<QWidget> focusBefore_;
  // An Enter was pressed while the panel had the keys, and not yet released.
  bool enterPressed_ = false;
  foundation::async::Completion<webview_windows::ScriptDialogAnswer> answer_;
};

}  // namespace varnel::browser
