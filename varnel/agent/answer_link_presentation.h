#pragma once

#include "varnel/agent/answer_link.h"

#include <QList>
#include <QString>

namespace varnel::agent {

// An assistant answer split for the panel: the Markdown body to render, the links found in it, and the
// links of its "Sources" section. Links inside code are never touched; within each list an address
// occurs once, with the title it had where it was first seen.
struct AnswerLinkPresentation {
  QString body{};
  QList<AnswerLink> links{};
  QList<AnswerLink> sourceLinks{};

  // Lines that are only a link, and "Sources" or "Links" sections made only of such lines, leave the
  // body; links inside other lines stay where they are and are listed too. Never fails.
  static AnswerLinkPresentation parse(const QString& answer);
};

}  // namespace varnel::agent
