#pragma once

#include "foundation/async/completion.h"
#include "foundation/async/timer_source.h"
#include "foundation/time.h"
#include "varnel/browser/widgets/page_question_keys.h"
#include "varnel_design/kit/overlay_host.h"
#include "webview_windows/script_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace varnel::browser {

class ReadTimeGate;

// The host a question from `url` is told as coming from; empty when the address names none.
QString askerHost(const QString& url);

// A page's alert, confirm or prompt as a panel of the browser's own, over that page alone: the tab strip,
// the other tabs, the menu and the window's keys stay usable while it is up, a tab in the background
// holds its question until it is shown, and closing the tab takes the question with it. It names who
// asks ("a.example says"; a long host on two lines, its start cut, never its end), shows the page's message
// as plain text, broken anywhere when a word does not fit and scrolling within a panel that stays inside
// the page, for a prompt a field holding the page's starting text, and "OK" (with "Cancel" for a
// question). From the page's second question on it offers to stop the page asking. Escape and Cancel
// dismiss it.
// The page chose the moment it asks, so the question takes the keys as PageQuestionKeys decides: never from
// a field of the browser's own, from its page only once the user has stopped typing, and at once when the
// user clicks it or moves to it with Tab. Until then no part of it can have the keys, whatever moves them.
// An alert or a confirm takes them on its card, where Space and letters do nothing; Enter answers OK only
// when both its press and its release reach the panel, and Enter, Space or a click on a button answer
// only from a press made once the question had been on screen long enough to be read.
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
  // Where the window's keys are now, as the question sees them.
  PageQuestionKeys::Keys keysNow() const;
  // Takes the keys when the question may have them now, or looks again once it may.
  void followKeys();
  void takeKeys();
  // Whether any part of the question may have the keys.
  void setReachable(bool reachable);
  void handKeysToPage();

  QWidget* card_;
  QLabel* title_;
  QTextEdit* message_;
  // The height the whole message takes, up to what a question is allowed.
  int messageHeight_ = 0;
  QLineEdit* field_ = nullptr;
  QPushButton* ok_;
  QPushButton* cancel_ = nullptr;
  QCheckBox* stopAsking_ = nullptr;
  // What had the keys before the question took them: they go back there once it is answered.
  QPointer<QWidget> focusBefore_;
  // The parts that may have the keys, with the way each takes them while the question holds them.
  QList<QPair<QPointer<QWidget>, Qt::FocusPolicy>> focusable_;
  bool reachable_ = true;
  // The keys left the question for elsewhere while it stayed in view.
  bool keysLeftInView_ = false;
  // Holds the buttons until the question could be read; its clock starts each time the question shows.
  ReadTimeGate* gate_;
  std::unique_ptr<foundation::async::TimerHandle> lookAgain_;
  // An Enter that may answer was pressed while the panel had the keys, and not yet released.
  bool enterPressed_ = false;
  foundation::async::Completion<webview_windows::ScriptDialogAnswer> answer_;
};

}  // namespace varnel::browser
