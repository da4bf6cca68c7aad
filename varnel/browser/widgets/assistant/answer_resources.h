#pragma once

#include "varnel/browser/widgets/assistant/ai_message.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace varnel::browser {

// An answer split for display: the Markdown body and the two lists its chips open.
struct AnswerResources {
  QString body{};
  // The links of the text; a link that is also a source shows the source's title and domain.
  QList<AISource> links{};
  // The message's own sources, then the entries of the text's "Sources" list not among them.
  QList<AISource> sources{};
};

AnswerResources answerResources(const AIMessage& message);

// The three follow-up suggestions; only the message's own sources count. None under the answer of a task
// that only saved something for later: there is nothing in it to go on from.
QStringList answerFollowUps(const AIMessage& message);

// What names an answer while it is read aloud: its timestamp as decimal text. The whole microseconds
// are kept: the turns of a restored conversation are stamped within one millisecond.
QString answerUtteranceId(const AIMessage& message);

// The domain a source shows: its own, else the address's host without its first "www.", else "".
QString sourceDisplayDomain(const AISource& source);

// The letter a source without an icon shows: the domain's first character as the user perceives it,
// upper-cased, or "·" for an empty domain.
QString sourceLetter(const QString& domain);

// The resource sheet's height for `count` rows at the user's text scale, within the window.
double resourceSheetHeight(int count, double textScale, double windowHeight);

// The address an answer may open: http or https with a host and no user information.
std::optional<QUrl> answerUrlTarget(const QString& text);

}  // namespace varnel::browser
