/*
 * Holds what several library pages share: closing, saving, sharing, and building lists of rows.
 * Saving and sharing run as spawned coroutines that outlast the call, so they own their arguments
 * and watch the message bar through a QPointer, which turns null if the bar is destroyed
 * meanwhile.
 */
#include "varnel/pages/library_page_support.h"

#include "foundation/async/spawn.h"
#include "varnel/pages/library_look.h"
#include "varnel/pages/swipe_to_delete.h"
#include "varnel/services/favicon_cache.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_platform/share_sheet.h"

#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

// Awaits the change and turns a std::exception into a log line plus a message. The log line is
// written even when the bar is gone.
QCoro::Task<void> reportFailure(QCoro::Task<void> change, QPointer<design::MessageBar> messages) {
  try {
    co_await std::move(change);
  } catch (const std::exception& error) {
    qWarning() << "A library change was not stored:" << error.what();
    if (messages) messages->queue().show(kChangeNotSaved, design::MessageQueue::kLong);
  }
}

// Text arguments are taken by value because the caller's strings may be gone before the sheet
// answers. A refusal and an exception end in the same message.
QCoro::Task<void> shareOrTell(std::shared_ptr<platform::ShareSheet> sheet, QString url, QString subject,
                              QPointer<design::MessageBar> messages) {
  bool shared = false;
  try {
    shared = co_await sheet->shareText(std::move(url), std::move(subject));
  } catch (const std::exception&) {
    shared = false;
  }
  if (!shared && messages) messages->queue().show(kSharingUnavailable, design::MessageQueue::kLong);
}

}  // namespace

// A page that is on no stack is left alone and its `result` is dropped.
void closeLibraryPage(QWidget* page, std::optional<QString> result) {
  if (design::PageStack* stack = design::PageStack::of(page)) stack->close(page, std::move(result));
}

void saveOrTell(QCoro::Task<void> change, QPointer<design::MessageBar> messages, const QString& context) {
  foundation::spawn(reportFailure(std::move(change), std::move(messages)), context);
}

void shareLink(std::shared_ptr<platform::ShareSheet> sheet, const QString& url, const QString& subject,
               QPointer<design::MessageBar> messages) {
  foundation::spawn(shareOrTell(std::move(sheet), url, subject, std::move(messages)),
                    QStringLiteral("Sharing a link"));
}

QScrollArea* scrollingColumn(QVBoxLayout*& column, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget(scroll);
  column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The layout has to be on `inner` before it is handed over, or its contents might not show.
  scroll->setWidget(inner);
  return scroll;
}

SwipeToDelete* swipeablePageRow(services::FaviconSource* icons, browser::PageRow::Content content,
                                std::function<void()> remove, QWidget* page) {
  auto* row = new browser::PageRow(icons, isDarkTheme(page), std::move(content));
  return new SwipeToDelete(
      row,
      [remove = std::move(remove)] {
        // `remove` reports nothing back, so the swipe is always answered with true.
        remove();
        return true;
      },
      page);
}

void warmSiteIconsSoon(QWidget* page, std::shared_ptr<services::FaviconCache> favicons,
                       std::function<QStringList()> urls) {
  // With `page` as the timer's context, nothing runs if the page is destroyed first. `urls` is
  // asked when the timer fires, so it sees the list as it is then.
  QTimer::singleShot(
      0, page, [favicons = std::move(favicons), urls = std::move(urls)] { favicons->warmFromDisk(urls()); });
}

}  // namespace varnel::pages
