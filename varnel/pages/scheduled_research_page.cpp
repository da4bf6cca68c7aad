/*
 * Shows the store's research tasks, watches and reminders as cards and passes the user's actions
 * back to the store. Data runs in one direction: an action changes the store in a coroutine, the
 * store calls its listener, and rebuild() replaces the cards; no handler edits a card to match.
 * What has to survive a rebuild, such as which tasks are open, is kept in the page. The page can
 * be destroyed while a coroutine waits, so each member coroutine takes a lifetime token before its
 * first wait and checks it before using members again.
 */
#include "varnel/pages/scheduled_research_page.h"

#include "foundation/async/spawn.h"
#include "foundation/errors.h"
#include "varnel/browser/widgets/page_kit/card_surface.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"
#include "varnel/pages/research_editor_dialog.h"
#include "varnel/pages/research_task_card.h"
#include "varnel/pages/saved_check_card.h"
#include "varnel/pages/scheduled_research_rules.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/browser_symbol.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/kit/page_stack.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

namespace kit = browser::page_kit;

constexpr int kMaxWidth = 800;
// Room under the last card, so the floating button never covers it.
constexpr int kRoomForButton = 96;

QLabel* wrapped(const QString& text, double size, QWidget* parent) {
  QLabel* label = kit::plainLabel(text, size, QFont::Normal, parent);
  label->setWordWrap(true);
  return label;
}

// Runs one store operation: why it failed in the user's words (the store's own check, else that the change
// was not saved), or nothing when it succeeded.
QCoro::Task<std::optional<QString>> failureOf(std::function<QCoro::Task<>()> action) {
  // Failures become a value here, so callers test an optional instead of catching. The action is
  // taken by value, which keeps it and its captures in this coroutine's frame until the operation
  // ends.
  try {
    co_await action();
  } catch (const foundation::FormatError& error) {
    co_return error.message();
  } catch (...) {
    co_return ScheduledResearchPage::kSaveFailed;
  }
  co_return std::nullopt;
}

}  // namespace

ScheduledResearchPage::ScheduledResearchPage(std::shared_ptr<services::BrowserAutomationStore> store,
                                             std::function<void(const QString&)> openAddress,
                                             ResearchTimePickers pickers, services::HostResolver resolve,
                                             QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      openAddress_(std::move(openAddress)),
      pickers_(std::move(pickers)),
      resolve_(std::move(resolve)) {
  setObjectName(QStringLiteral("scheduled-research-page"));
  setAutoFillBackground(true);
  // Without an opener from the caller, following a link closes this page in its stack and passes
  // the address along. Outside a stack the link does nothing.
  if (!openAddress_) {
    openAddress_ = [this](const QString& address) {
      if (design::PageStack* stack = design::PageStack::of(this)) stack->close(this, address);
    };
  }
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(new browser::VarnelPageHeader(QStringLiteral("Scheduled research"), {}, this));

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the width of the viewport, so text wraps instead of scrolling sideways.
  scroll->setWidgetResizable(true);
  auto* holder = new QWidget(scroll);
  auto* centring = new QHBoxLayout(holder);
  centring->setContentsMargins(16, 16, 16, kRoomForButton);
  auto* column = new QWidget(holder);
  column->setMaximumWidth(kMaxWidth);
  auto* body = new QVBoxLayout(column);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(12);

  auto* intro = new kit::CardSurface(column);
  intro->setObjectName(QStringLiteral("research-intro"));
  auto* introColumn = new QVBoxLayout(intro);
  introColumn->setContentsMargins(16, 12, 16, 12);
  introColumn->addWidget(wrapped(
      QStringLiteral(
          "Choose a time and a question. VARNEL will research it once and save the answer here. Keep "
          "VARNEL open and active in regular browsing. If it is closed or busy, the task waits until it "
          "can run."),
      14, intro));
  body->addWidget(intro);

  progress_ = new QProgressBar(column);
  progress_->setObjectName(QStringLiteral("research-loading"));
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(4);
  body->addWidget(progress_);

  loadError_ = new QWidget(column);
  auto* errorColumn = new QVBoxLayout(loadError_);
  errorColumn->setContentsMargins(0, 0, 0, 0);
  loadErrorText_ = wrapped(QString(), 14, loadError_);
  loadErrorText_->setObjectName(QStringLiteral("research-load-error"));
  errorColumn->addWidget(loadErrorText_);
  auto* retry = new browser::TextButton(QStringLiteral("Try loading again"), loadError_);
  retry->setObjectName(QStringLiteral("research-retry-load"));
  connect(retry, &QAbstractButton::clicked, this,
          [this] { foundation::spawn(load(), QStringLiteral("Loading scheduled research")); });
  errorColumn->addWidget(retry, 0, Qt::AlignLeft);
  body->addWidget(loadError_);

  empty_ = kit::plainLabel(
      QStringLiteral("No research scheduled yet.\nTry: Compare two phones and find their current prices."),
      14, QFont::Normal, column);
  empty_->setObjectName(QStringLiteral("research-empty"));
  empty_->setAlignment(Qt::AlignCenter);
  kit::setMuted(empty_);
  body->addWidget(empty_);

  cardsColumn_ = new QVBoxLayout;
  cardsColumn_->setSpacing(12);
  body->addLayout(cardsColumn_);
  checksColumn_ = new QVBoxLayout;
  checksColumn_->setSpacing(12);
  // The headings are made once and reused. They are in no layout yet: rebuildChecks() puts them
  // into checksColumn_ when their lists have entries.
  watchesHeading_ = kit::plainLabel(QStringLiteral("Page watches"), 16, QFont::DemiBold, column);
  watchesHeading_->setObjectName(QStringLiteral("saved-watches-heading"));
  remindersHeading_ = kit::plainLabel(QStringLiteral("Reminders"), 16, QFont::DemiBold, column);
  remindersHeading_->setObjectName(QStringLiteral("saved-reminders-heading"));
  body->addLayout(checksColumn_);
  body->addStretch(1);
  // Past its maximum width the column is centred. In a viewport 1200 wide the margins leave 1168,
  // so a column of 800 starts at 16 + 184 = 200.
  centring->addWidget(column, 1, Qt::AlignTop);
  scroll->setWidget(holder);
  page->addWidget(scroll, 1);

  // The button is a child of the page rather than of the scrolled content, so it stays put while
  // the cards move. No layout holds it; placeScheduleButton() sets its place.
  auto* schedule = new browser::FilledButton(QStringLiteral("Schedule research"), this);
  schedule->setObjectName(QStringLiteral("research-schedule"));
  schedule->setLeadingGlyph([](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintBrowserSymbol(painter, design::BrowserSymbol::plus, box, color);
  });
  connect(schedule, &QAbstractButton::clicked, this,
          [this] { foundation::spawn(edit(std::nullopt), QStringLiteral("Scheduling research")); });
  schedule_ = schedule;
  messages_ = new design::MessageBar(this);

  // Subscribing waits until the widgets rebuild() uses exist, since the listener calls it. The
  // direct call after it shows what the store already holds, before loading has finished.
  storeSubscription_ = store_->listen([this] { rebuild(); });
  rebuild();
  foundation::spawn(load(), QStringLiteral("Loading scheduled research"));
}

QList<ResearchTaskCard*> ScheduledResearchPage::cards() const { return cards_; }

SavedCheckCard* ScheduledResearchPage::checkCard(const QString& key) const {
  for (SavedCheckCard* card : checkCards_) {
    if (card->objectName() == key) return card;
  }
  return nullptr;
}

ResearchTaskCard* ScheduledResearchPage::card(const QString& taskId) const {
  for (ResearchTaskCard* card : cards_) {
    if (card->objectName() == QStringLiteral("research-") + taskId) return card;
  }
  return nullptr;
}

QCoro::Task<> ScheduledResearchPage::load() {
  // The token and a copy of the store pointer are taken before the wait: the copy keeps the store
  // alive if the page goes away, and the token tells whether members may still be used.
  const foundation::async::LifetimeToken alive = life_.token();
  const auto store = store_;
  co_await store->load();
  if (!alive) co_return;
  // The listener may rebuild the page during the load, but the progress bar stays until this flag
  // is cleared. The rebuild below then hides it even if the store reported no change.
  loading_ = false;
  rebuild();
}

void ScheduledResearchPage::rebuild() {
  const std::optional<QString> loadError = store_->publicLoadError();
  const auto tasks = scheduled_research::ordered(store_->researchTasks());
  progress_->setVisible(loading_);
  loadError_->setVisible(loadError.has_value());
  loadErrorText_->setText(loadError.value_or(QString()));
  // The hint waits for a load that ended without an error, as "No research scheduled yet." could
  // be untrue before that. Watches and reminders do not count.
  empty_->setVisible(!loading_ && tasks.isEmpty() && !loadError);
  // Later: a card may still be inside the click that led here.
  for (ResearchTaskCard* card : std::exchange(cards_, {})) {
    // Deletion happens later, so the old card is hidden now and takes up no room in the layout
    // beside its replacement. cards_ was emptied first, so card() no longer finds it.
    card->hide();
    card->deleteLater();
  }
  for (const auto& task : tasks) {
    // The new card starts as the user left the old one, because the open ids are kept by the
    // handler below across rebuilds.
    auto* card = new ResearchTaskCard(*task, expanded_.contains(task->id));
    const QString id = task->id;
    connect(card, &ResearchTaskCard::expandedChanged, this, [this, id](bool expanded) {
      if (expanded) {
        expanded_.insert(id);
      } else {
        expanded_.remove(id);
      }
    });
    connect(card, &ResearchTaskCard::rescheduleRequested, this,
            [this, task] { foundation::spawn(edit(*task), QStringLiteral("Rescheduling research")); });
    connect(card, &ResearchTaskCard::cancelRequested, this, [this, id] {
      // The operation captures the store and the id but not the page, so it can run to its end
      // after the page is closed.
      foundation::spawn(change([store = store_, id] { return store->cancelResearchTask(id); }),
                        QStringLiteral("Cancelling research"));
    });
    connect(card, &ResearchTaskCard::deleteRequested, this, [this, id] {
      foundation::spawn(change([store = store_, id] { return store->deleteResearchTask(id); }),
                        QStringLiteral("Deleting research"));
    });
    connect(card, &ResearchTaskCard::sourceRequested, this,
            [this](const QString& address) { openAddress_(address); });
    cardsColumn_->addWidget(card);
    cards_.append(card);
  }
  rebuildChecks();
}

void ScheduledResearchPage::rebuildChecks() {
  const auto watches = scheduled_research::orderedWatches(store_->watches());
  const auto reminders = scheduled_research::orderedReminders(store_->reminders());
  // addWidget() appends, so headings left in place would end up above both groups of new cards.
  // Taking them out and adding them again gives the order heading, watches, heading, reminders.
  checksColumn_->removeWidget(watchesHeading_);
  checksColumn_->removeWidget(remindersHeading_);
  for (SavedCheckCard* card : std::exchange(checkCards_, {})) {
    card->hide();
    card->deleteLater();
  }
  watchesHeading_->setVisible(!watches.isEmpty());
  if (!watches.isEmpty()) checksColumn_->addWidget(watchesHeading_);
  for (const auto& watch : watches) {
    addCheckCard(scheduled_research::watchView(*watch),
                 [store = store_, id = watch->id] { return store->deleteWatch(id); });
  }
  // With no reminders the heading is hidden and also stays out of the layout.
  remindersHeading_->setVisible(!reminders.isEmpty());
  if (!reminders.isEmpty()) checksColumn_->addWidget(remindersHeading_);
  for (const auto& reminder : reminders) {
    addCheckCard(scheduled_research::reminderView(*reminder),
                 [store = store_, id = reminder->id] { return store->deleteReminder(id); });
  }
}

void ScheduledResearchPage::addCheckCard(const scheduled_research::SavedCheckView& view,
                                         std::function<QCoro::Task<>()> removal) {
  auto* card = new SavedCheckCard(view);
  // The question and the removal are copied into the connection, because the view passed in is a
  // temporary that is gone before any click.
  connect(card, &SavedCheckCard::removeRequested, this, [this, question = view.removal, removal] {
    foundation::spawn(confirmRemoval(question, removal), QStringLiteral("Removing a watch or reminder"));
  });
  checksColumn_->addWidget(card);
  checkCards_.append(card);
}

QCoro::Task<> ScheduledResearchPage::confirmRemoval(ConfirmQuestion question,
                                                    std::function<QCoro::Task<>()> action) {
  // Both parameters are held by value for the same reason as in failureOf(): they are needed after
  // the wait for the answer.
  const foundation::async::LifetimeToken alive = life_.token();
  const bool confirmed = co_await askToConfirm(QPointer<QWidget>(this), question);
  // A refusal, or a page destroyed while the question was open, ends here before anything is
  // removed.
  if (!alive || !confirmed) co_return;
  co_await change(std::move(action));
}

QCoro::Task<> ScheduledResearchPage::edit(std::optional<services::AutomationResearchTask> task) {
  // While an editor exists, another click on "Schedule research" or "Reschedule" does nothing, so
  // two forms cannot be open over the same page.
  if (editor_) co_return;
  const foundation::async::LifetimeToken alive = life_.token();
  // The dialog writes the task itself, so a write that fails leaves the form open with what was typed.
  ResearchEditorDialog::Write write = [store = store_](services::AutomationResearchTask saved) {
    // Named: GCC 12 destroys a temporary passed to a coroutine twice.
    std::function<QCoro::Task<>()> save = [store, saved = std::move(saved)] {
      return store->saveResearchTask(saved);
    };
    // This lambda is not a coroutine; it hands on the task of failureOf(). Moving the callable
    // into that coroutine keeps the store and the saved task alive until the write ends.
    return failureOf(std::move(save));
  };
  QPointer<ResearchEditorDialog> dialog =
      new ResearchEditorDialog(std::move(task), pickers_, resolve_, std::move(write), this);
  editor_ = dialog;
  co_await design::openDialog(dialog);
  // The dialog is a child of the page and can vanish with it during the wait. Nothing is read from
  // it here, since the write took place before it closed.
  if (!alive || !dialog) co_return;
  dialog->deleteLater();
}

QCoro::Task<> ScheduledResearchPage::change(std::function<QCoro::Task<>()> action) {
  const foundation::async::LifetimeToken alive = life_.token();
  const std::optional<QString> failure = co_await failureOf(std::move(action));
  // The operation has finished by now whether or not the page still exists; only the message needs
  // the page. Success shows no message.
  if (alive && failure) messages_->queue().show(*failure, design::MessageQueue::kLong);
}

void ScheduledResearchPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout places the button, so it has to be moved again at every resize.
  placeScheduleButton();
}

void ScheduledResearchPage::placeScheduleButton() {
  const QSize size = schedule_->sizeHint();
  // Keeps 24 pixels from the right and bottom edges. On a page of 1000 by 700, a button of 180 by
  // 40 goes to x = 796, y = 636.
  schedule_->setGeometry(width() - size.width() - 24, height() - size.height() - 24, size.width(),
                         size.height());
  // Raised above its siblings, so the scroll area does not cover it.
  schedule_->raise();
}

}  // namespace varnel::pages
