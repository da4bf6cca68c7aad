/*
 * Turns a set of actions into keyboard shortcuts owned by the page. Each key gets its own
 * QShortcut, a child of the page that holds a copy of its action, so the shortcuts go with the
 * page and `actions` need not outlive the call. Install once per page: Qt reports a key bound
 * twice in the same context as ambiguous and doesn't emit `activated`.
 */
#include "varnel/browser/page/browser_shortcuts.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace varnel::browser {

void installBrowserShortcuts(QWidget* page, const BrowserShortcutActions& actions) {
  const auto bind = [page](const QKeySequence& keys, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, page);
    // The default context is the whole window; this one limits the keys to focus on the page or a
    // widget inside it.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, page, std::move(action));
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_T), actions.newTab);
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), actions.newPrivateTab);
  bind(QKeySequence(Qt::CTRL | Qt::Key_W), actions.closeTab);
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), actions.restoreClosedTab);
  bind(QKeySequence(Qt::Key_F12), actions.developerTools);
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), actions.developerTools);
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), actions.toggleAssistant);
  bind(QKeySequence(Qt::CTRL | Qt::Key_R), actions.reload);
  bind(QKeySequence(Qt::CTRL | Qt::Key_L), actions.focusAddress);
  bind(QKeySequence(Qt::CTRL | Qt::Key_D), actions.bookmark);
  bind(QKeySequence(Qt::CTRL | Qt::Key_F), actions.find);
  bind(QKeySequence(Qt::Key_Escape), actions.escape);
  // The keyboard's back key is the desktop's system back: the page itself is never left by it.
  bind(QKeySequence(Qt::Key_Back), actions.systemBack);
  bind(QKeySequence(Qt::CTRL | Qt::Key_H), actions.history);
  bind(QKeySequence(Qt::CTRL | Qt::Key_B), actions.bookmarks);
  bind(QKeySequence(Qt::CTRL | Qt::Key_J), actions.downloads);
  bind(QKeySequence(Qt::CTRL | Qt::Key_Tab), [cycle = actions.cycleTab] { cycle(1); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), [cycle = actions.cycleTab] { cycle(-1); });
  // Qt commonly reports Shift+Tab as Backtab, so both forms are bound to step back.
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [cycle = actions.cycleTab] { cycle(-1); });
  bind(QKeySequence(Qt::Key_F6), [cycle = actions.cycleParts] { cycle(1); });
  bind(QKeySequence(Qt::SHIFT | Qt::Key_F6), [cycle = actions.cycleParts] { cycle(-1); });
  bind(QKeySequence(Qt::ALT | Qt::Key_Left), actions.back);
  bind(QKeySequence(Qt::ALT | Qt::Key_Right), actions.forward);
  // Qt's digit keys are consecutive, so 3 gives Key_3 and calls pick(3). `digit` is captured by
  // value because the loop is long over when the key is pressed. Ctrl+0 stays unbound.
  for (int digit = 1; digit <= 9; ++digit) {
    bind(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + digit)),
         [pick = actions.tabAtDigit, digit] { pick(digit); });
  }
}

}  // namespace varnel::browser
