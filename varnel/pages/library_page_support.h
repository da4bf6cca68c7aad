#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace varnel::design {
class MessageBar;
}

namespace varnel::pages {

// Said when a change of bookmarks, the reading list or profiles could not be stored.
inline const QString kChangeNotSaved = QStringLiteral("Your change could not be saved.");

// Closes a library page on the app's page stack with `result` (an address to open, or none).
void closeLibraryPage(QWidget* page, std::optional<QString> result);

// Starts a change of a library list; a failed save is told on `messages` for 4 s, if it is still there.
void saveOrTell(QCoro::Task<void> change, QPointer<design::MessageBar> messages, const QString& context);

// A borderless scroll area over a plain column; `column` receives the column's layout.
QScrollArea* scrollingColumn(QVBoxLayout*& column, QWidget* parent);

}  // namespace varnel::pages
