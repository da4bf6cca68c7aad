#pragma once

#include "varnel/browser/widgets/page_kit/page_row.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace varnel::design {
class MessageBar;
}
namespace varnel::platform {
class ShareSheet;
}
namespace varnel::services {
class FaviconCache;
class FaviconSource;
}  // namespace varnel::services

namespace varnel::pages {

class SwipeToDelete;

// Said when a change of bookmarks, the reading list or profiles could not be stored.
inline const QString kChangeNotSaved = QStringLiteral("Your change could not be saved.");
// Said when the platform has no share sheet to hand a link to.
inline const QString kSharingUnavailable = QStringLiteral("Sharing is not available on this platform.");

// Closes a library page on the app's page stack with `result` (an address to open, or none).
void closeLibraryPage(QWidget* page, std::optional<QString> result);

// Starts a change of a library list; a failed save is told on `messages` for 4 s, if it is still there.
void saveOrTell(QCoro::Task<void> change, QPointer<design::MessageBar> messages, const QString& context);

// Hands a link to the platform's share sheet; when it refuses, says so on `messages` for 4 s.
void shareLink(std::shared_ptr<platform::ShareSheet> sheet, const QString& url, const QString& subject,
               QPointer<design::MessageBar> messages);

// A borderless scroll area over a plain column; `column` receives the column's layout.
QScrollArea* scrollingColumn(QVBoxLayout*& column, QWidget* parent);

// A page row on `page` that a swipe towards its start edge removes: `remove` runs at once, unasked.
SwipeToDelete* swipeablePageRow(services::FaviconSource* icons, browser::PageRow::Content content,
                                std::function<void()> remove, QWidget* page);

// Once `page` has drawn its first frame, loads the stored site icons of the addresses `urls` then
// answers, in order (the cache takes the first few).
void warmSiteIconsSoon(QWidget* page, std::shared_ptr<services::FaviconCache> favicons,
                       std::function<QStringList()> urls);

}  // namespace varnel::pages
