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

  // Whether the name ends in an extension, or the declared media type (parameters after ";" ignored) is a
  // type, of those that run code, install software or carry macros.
  static bool listedAsRunnable(const QString& fileName, const std::optional<QString>& mimeType);
  // Whether the name or the declared media type can run code: listed as runnable, or a name without an
  // extension the type database knows whose declared type (if any) is not one of a harmless document or
  // media file. It is the guess made before any byte of the file is there.
  static bool riskyName(const QString& fileName, const std::optional<QString>& mimeType);
  // Whether a download can run code, judged once its first bytes (`head`, all of a shorter file) are
  // there: listed as runnable by name or type, or a runnable header, whatever the name says.
  static bool runsCode(const QString& fileName, const std::optional<QString>& mimeType,
                       const QByteArray& head);

  // Whether the first bytes are those of a program, whatever its name: a header the sniffing table marks
  // as running code (a Windows or ELF executable, Mach-O or Java bytecode, a script that names its
  // interpreter on a "#!" line).
  static bool runnableHeader(const QByteArray& bytes);
  // Whether these first bytes, however few, already settle runnableHeader for the whole file: they begin
  // with a program's header, or no program's header begins with them. No bytes decide nothing.
  static bool headerDecides(const QByteArray& bytes);

  // Sniffs the type from `bytes`, compares it with the name and the declared type, and says whether
  // opening needs confirmation and what to warn about.
  static DownloadSafetyAssessment assess(const std::optional<QString>& mimeType, const QString& fileName,
                                         const QByteArray& bytes);
};

}  // namespace varnel::security
