#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace varnel::security {

// What the header check found out about a finished download. Nothing here is a malware scan: the
// warning says so, and `risky` only means opening the file should be confirmed by the user.
struct DownloadSafetyAssessment {
  bool risky = false;
  std::optional<QString> detectedType;
  std::optional<QString> warning;
};

// Judges downloads by name, declared media type and the first bytes of the file.
class DownloadSafety {
 public:
  // Only this many leading bytes are looked at.
  static constexpr qsizetype kHeadSize = 4096;

  // Whether the name or the declared media type (parameters after ";" ignored) can run code: a listed
  // extension or type, or a name without an extension the type database knows whose declared type (if
  // any) is not one of a harmless document or media file.
  static bool riskyName(const QString& fileName, const std::optional<QString>& mimeType);

  // Sniffs the type from `bytes`, compares it with the name and the declared type, and says whether
  // opening needs confirmation and what to warn about.
  static DownloadSafetyAssessment assess(const std::optional<QString>& mimeType, const QString& fileName,
                                         const QByteArray& bytes);
};

}  // namespace varnel::security
