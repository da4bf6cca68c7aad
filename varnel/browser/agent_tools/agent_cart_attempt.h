#pragma once

#include <QMap>
#include <QString>

namespace varnel::browser {

// One add-to-cart attempt of an agent task: what was to be added, on which site, and what the cart
// showed since.
struct AgentCartAttempt {
  // The agent session it belongs to; an attempt of another session is not current.
  quint64 session = 0;
  // "product" and "quantity", and "color", "storage" and "size" when the action gave them.
  QMap<QString, QString> expected{};
  QString origin{};
  bool cartVerified = false;
  bool emptyCart = false;
};

}  // namespace varnel::browser
