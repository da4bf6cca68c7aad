#pragma once

#include <QString>

#include <optional>

namespace varnel::browser {

// Whether a question to the page assistant really asks the browser to act: play something, shop, or
// download a file it names.
class AiActionIntent {
 public:
  // The browsing agent should take the question over.
  static bool wantsAgent(const QString& question);
  // The file address a download request names, when the question asks for a download of one.
  static std::optional<QString> downloadAddress(const QString& question);
};

}  // namespace varnel::browser
