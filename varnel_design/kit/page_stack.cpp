/*
 * Stacks pages over a root widget in one layout, where pages_ holds for each page the widget and
 * the completion its opener awaits. push adds an entry and suspends until close removes it and
 * queues the answer. An application-wide event filter, installed with the first page and removed
 * with the last, sends back keys and the mouse's back button to back, which ends in close unless
 * the page handles the request. The focus held before the first push is restored after the last
 * close.
 */
#include "varnel_design/kit/page_stack.h"

#include "foundation/async/completion.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QTimer>

namespace varnel::design {

struct PageStack::Entry {
  // Becomes null if the page is deleted elsewhere, so it is checked before use.
  QPointer<QWidget> page;
  foundation::async::Completion<std::optional<QString>> result;
};

namespace {

// A waiting coroutine resumes on a later turn, never inside the click or key that closed its page.
void answerLater(const foundation::async::Completion<std::optional<QString>>& result,
                 std::optional<QString> value) {
  QTimer::singleShot(0, [result, value = std::move(value)] { result.complete(value); });
}

// Modifiers must match exactly: Shift+Esc or Ctrl+Alt+Left is no back request.
bool isBackKey(const QKeyEvent& key) {
  if (key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier) {
    return true;
  }
  return key.key() == Qt::Key_Left && key.modifiers() == Qt::AltModifier;
}

}  // namespace

PageStack::PageStack(QWidget* parent) : QWidget(parent), layers_(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("page-stack"));
  layers_->setContentsMargins(0, 0, 0, 0);
}

PageStack::~PageStack() {
  qApp->removeEventFilter(this);
  // Openers still waiting get an empty answer. It arrives after the stack is gone, which works
  // because push touches no member once it resumes.
  for (const auto& entry : pages_) {
    answerLater(entry->result, std::nullopt);
  }
}

void PageStack::setRoot(QWidget* root) {
  if (root_) {
    layers_->removeWidget(root_);
  }
  root_ = root;
  // Index 0 keeps the root below the pages; showTop then keeps an open page in front when the root
  // is replaced. The former root leaves the layout but is not deleted here.
  layers_->insertWidget(0, root);
  showTop();
}

QWidget* PageStack::top() const { return pages_.empty() ? root_ : pages_.back()->page.data(); }

QCoro::Task<std::optional<QString>> PageStack::push(QWidget* page) {
  if (pages_.empty()) {
    rootFocus_ = QApplication::focusWidget();
    qApp->installEventFilter(this);
  }
  auto entry = std::make_unique<Entry>();
  entry->page = page;
  // The coroutine waits on its own copy, since close destroys the entry before the queued answer
  // is delivered.
  const auto result = entry->result;
  pages_.push_back(std::move(entry));
  layers_->addWidget(page);
  showTop();
  page->setFocus(Qt::OtherFocusReason);
  emit pagePushed(page);
  co_return co_await result.wait();
}

void PageStack::close(QWidget* page, std::optional<QString> result) {
  const auto found = std::find_if(pages_.begin(), pages_.end(), [page](const std::unique_ptr<Entry>& entry) {
    return entry->page == page;
  });
  if (found == pages_.end()) {
    return;
  }
  // Pops from the top down to and including `page`. With A, B and C open, closing B answers C with
  // nothing and B with `result`, and leaves A on top.
  while (pages_.end() != found) {
    const std::unique_ptr<Entry> entry = std::move(pages_.back());
    pages_.pop_back();
    const bool closing = pages_.end() == found;
    answerLater(entry->result, closing ? std::move(result) : std::nullopt);
    if (entry->page) {
      layers_->removeWidget(entry->page);
      entry->page->hide();
      // Deletion waits for the event loop, so the page is still alive for the pagePopped receivers
      // and for a handler of its own that asked for the close.
      entry->page->deleteLater();
      emit pagePopped(entry->page);
    }
  }
  showTop();
  if (pages_.empty()) {
    qApp->removeEventFilter(this);
    // Not to what has been hidden since, such as an entry of a menu that closed as it opened the page:
    // the keys would stay out of sight there.
    if (rootFocus_ && rootFocus_->isVisible()) {
      rootFocus_->setFocus(Qt::OtherFocusReason);
    } else if (root_) {
      root_->setFocus(Qt::OtherFocusReason);
    }
  }
}

bool PageStack::back() {
  QWidget* page = pages_.empty() ? nullptr : pages_.back()->page.data();
  if (!page) {
    return false;
  }
  if (auto* handler = dynamic_cast<BackRequestHandler*>(page); handler && handler->handleBackRequest()) {
    return true;
  }
  close(page);
  return true;
}

PageStack* PageStack::of(const QWidget* widget) {
  // Starts at the parent, so a PageStack passed in yields the stack around it, not itself.
  for (QWidget* parent = widget ? widget->parentWidget() : nullptr; parent; parent = parent->parentWidget()) {
    if (auto* stack = qobject_cast<PageStack*>(parent)) {
      return stack;
    }
  }
  return nullptr;
}

void PageStack::showTop() {
  if (QWidget* shown = top()) {
    layers_->setCurrentWidget(shown);
  }
}

bool PageStack::eventFilter(QObject* watched, QEvent* event) {
  const bool key = event->type() == QEvent::KeyPress;
  const bool mouse = event->type() == QEvent::MouseButtonPress;
  if (!key && !mouse) {
    return false;
  }
  QWidget* page = pages_.empty() ? nullptr : pages_.back()->page.data();
  auto* target = qobject_cast<QWidget*>(watched);
  // Only input inside the shown page: a dialog or popup over it is a window of its own and keeps its keys.
  if (!page || !target || !page->isAncestorOf(target)) {
    return false;
  }
  const bool wanted = key ? isBackKey(*static_cast<QKeyEvent*>(event))
                          : static_cast<QMouseEvent*>(event)->button() == Qt::BackButton;
  // True swallows the event, so the widget under it does not also act on the key or click.
  return wanted && back();
}

}  // namespace varnel::design
