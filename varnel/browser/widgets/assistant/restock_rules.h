#pragma once

#include "varnel/agent/restock_reminder_request.h"
#include "varnel/browser/widgets/assistant/ai_message.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnel::browser {

// Whether an answer offers a restock reminder.
bool offersRestockReminder(const AIMessage& message, bool privateConversation);

// The pages an answer offers: its own sources, in order.
QList<agent::RestockPageChoice> restockPageChoices(const AIMessage& message);

// The sheet's page list: usable web addresses only, once each in order of first appearance, a later
// title replacing an earlier one.
QList<agent::RestockPageChoice> restockSheetPages(const QList<agent::RestockPageChoice>& choices);

// The sentence under an invalid field, or none.
std::optional<QString> restockProductError(const QString& text);
std::optional<QString> restockUrlError(const QString& text);

}  // namespace varnel::browser
