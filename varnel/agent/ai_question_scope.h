#pragma once

#include <QString>

namespace varnel::agent {

// What an assistant question is about. Only identity matters.
enum class AiQuestionScope { general, page, web };

// `pageAvailable`: page sharing is on and the active tab shows a web page. Questions that ask for a
// search go to the web even when they name the page; never fails.
AiQuestionScope classifyAiQuestion(const QString& question, bool pageAvailable);

}  // namespace varnel::agent
