#pragma once

#include "foundation/async/completion.h"
#include "varnel_design/kit/overlay_host.h"
#include "webview_windows/script_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace varnel::browser {

class SurfaceGuard;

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
// The page chose the moment it asks, so the question takes the keys only as its guard lets it: never from a
// field of the browser's own, from its page once it has been on screen half a second and the user has
// stopped typing, and then also when the user clicks it or moves to it with Tab. Until then no part of it can
// have the keys, whatever moves them, and what is typed into the page meanwhile is held back. They go to the
// button drawn as the default, a confirm's Cancel or an alert's OK, or to a prompt's field; Enter and Space
// press the button that has them, and Enter in the field answers OK with what it holds.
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
  // Where the window's keys are.
  enum class Keys {
    // In the page that asks, or in nothing that takes typing: the question lies over whatever has them.
    page,
    // In a part of the browser's own: the address field, the assistant, Find, a panel, a sheet.
    browser,
    // In the question.
    question,
  };

  void give(bool accepted);
  void place();
  // Where the window's keys are now, as the question sees them.
  Keys keysNow() const;
  // Takes the keys when the question may have them now; the guard says when it may.
  void followKeys();
  void askForKeys();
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
  // Decides when the keys, Enter and clicks reach the question; its clock starts each time it shows.
  SurfaceGuard* guard_;
  // The user clicked the question while the keys were here; they go to it once it may have them.
  std::optional<QPointer<QWidget>> clickedFrom_;
  foundation::async::Completion<webview_windows::ScriptDialogAnswer> answer_;
};

}  // namespace varnel::browser
