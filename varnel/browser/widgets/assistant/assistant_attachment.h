#pragma once

#include "foundation/json.h"

#include <QString>

namespace varnel::browser {

// A document attached in the composer, read into text on this computer or by the cloud's text
// recognition. It travels with the next question.
struct AssistantAttachment {
  // The file name as the picker gave it.
  QString name{};
  qint64 size = 0;
  QString content{};

  // {"name", "size", "content"}: the form the AI request carries.
  foundation::Json toMap() const;
};

}  // namespace varnel::browser
