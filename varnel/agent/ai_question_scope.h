#pragma once

#include <QString>

namespace varnel::agent {

// What an assistant question is about. Only identity matters.
enum class AiQuestionScope { general, page, web };

// `pageAvailable`: page sharing is on and the active tab shows a web page. Questions that ask for a
// search go to the web even when they name the page; never fails.
AiQuestionScope classifyAiQuestion(const QString& question, bool pageAvailable);

// Whether the question is about the page shown, whether or not page sharing lets it be read: it names the
// page and asks for no search.
bool questionNamesPage(const QString& question);

}  // namespace varnel::agent
