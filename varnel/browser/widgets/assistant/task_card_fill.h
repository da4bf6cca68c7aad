#pragma once

#include <QString>

#include <optional>

namespace varnel::browser {

// The answer the user is about to type into the page, as the user last left it: it is typed into the field
// the user clicks next on the page.
struct TaskCardFill {
  QString text{};
  // Why the last click on the page typed nothing, in the user's words: the card says it until a click
  // types the answer.
  std::optional<QString> refused{};
};

// What the card shows of it, for the user to check and edit before clicking the field.
struct TaskCardFillView {
  QString target{};
  QString text{};
};

// What of a reply belongs in a field: the run shaped like a code or a password in it ("482913" from "It is
// 48 29 13 I think", "737" from "ななさんなな"), but a reply of one run holding it as written whole, signs
// and all ("Sommer2024!"); else the reply as typed.
QString proposedFill(const QString& reply);
TaskCardFillView fillView(const TaskCardFill& fill);

}  // namespace varnel::browser
