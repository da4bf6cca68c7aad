#include "varnel/security/download_safety.h"

#include <QMimeDatabase>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <string_view>

namespace varnel::security {
namespace {

// Extensions whose files run code, install software or carry macros on the common desktop systems.
constexpr std::array<std::u16string_view, 46> kRiskyExtensions = {
    u"exe",  u"msi",  u"msix",    u"msixbundle", u"appx", u"scr", u"com", u"cpl", u"dll", u"bat",
    u"cmd",  u"ps1",  u"psm1",    u"vbs",        u"vbe",  u"js",  u"jse", u"wsf", u"wsh", u"hta",
    u"sh",   u"bash", u"command", u"py",         u"rb",   u"pl",  u"apk", u"aab", u"jar", u"dmg",
    u"pkg",  u"deb",  u"rpm",     u"crx",        u"xpi",  u"lnk", u"url", u"reg", u"iso", u"img",
    u"docm", u"dotm", u"xlsm",    u"xlam",       u"pptm", u"ppam"};

// The Linux part of the list: launchers, self-running images, shell scripts and installers that a file
// manager or a software centre starts or installs with one double click on this platform. A ".bin" is as
// often firmware or a disk image as a program: it counts only when its first bytes show one
// (runnableHeader).
constexpr std::array<std::u16string_view, 13> kLinuxRiskyExtensions = {
    u"desktop", u"appimage", u"run",        u"sh",          u"zsh",     u"csh", u"ksh",
    u"tcsh",    u"fish",     u"flatpakref", u"flatpakrepo", u"flatpak", u"snap"};

// Python's other runnable files, besides "py": the windowless script, the zip application with and
// without a console, and compiled code. Python's installer has its launcher open each of them, and a zip
// application starts with "#!" so it runs here too once marked executable.
constexpr std::array<std::u16string_view, 5> kPythonExtensions = {u"pyw", u"pyz", u"pyzw", u"pyc", u"pyo"};

constexpr std::array<std::string_view, 7> kRiskyMediaTypes = {
    "application/x-msdownload", "application/x-msdos-program", "application/vnd.android.package-archive",
    "application/x-sh",         "application/javascript",      "text/javascript",
    "application/x-executable"};

// The Linux part of the list, by declared type.
constexpr std::array<std::string_view, 11> kLinuxRiskyMediaTypes = {"application/x-shellscript",
                                                                    "application/x-csh",
                                                                    "application/x-desktop",
                                                                    "application/vnd.appimage",
                                                                    "application/x-iso9660-appimage",
                                                                    "application/x-pie-executable",
                                                                    "application/x-sharedlib",
                                                                    "application/vnd.flatpak",
                                                                    "application/vnd.flatpak.ref",
                                                                    "application/vnd.flatpak.repo",
                                                                    "application/vnd.snap"};

// Declared types of documents and media that open in a viewer and run nothing, whatever the name: the
// families of pictures, sound, video and fonts, text that is no script, and these.
constexpr std::array<std::string_view, 4> kHarmlessFamilies = {"image/", "audio/", "video/", "font/"};
constexpr std::array<std::string_view, 3> kHarmlessDocuments = {"application/pdf", "application/json",
                                                                "application/xml"};
// The office document families without macros (those with them have types of their own).
constexpr std::array<std::string_view, 2> kHarmlessDocumentFamilies = {
    "application/vnd.oasis.opendocument.", "application/vnd.openxmlformats-officedocument."};

struct Signature {
  std::string_view bytes;
  const char* type;
  bool risky;
};

// Tested in order; the first match names the type.
const std::array<Signature, 17> kSignatures = {{
    {{"\x4D\x5A", 2}, "Windows executable", true},
    {{"\x7F\x45\x4C\x46", 4}, "ELF executable", true},
    {{"\xCF\xFA\xED\xFE", 4}, "Executable or bytecode", true},
    {{"\xFE\xED\xFA\xCF", 4}, "Executable or bytecode", true},
    {{"\xCE\xFA\xED\xFE", 4}, "Executable or bytecode", true},
    {{"\xCA\xFE\xBA\xBE", 4}, "Executable or bytecode", true},
    {"%PDF-", "PDF", false},
    {{"\x89PNG\r\n\x1A\n", 8}, "PNG", false},
    {{"\xFF\xD8\xFF", 3}, "JPEG", false},
    {"GIF87a", "GIF", false},
    {"GIF89a", "GIF", false},
    {{"PK\x03\x04", 4}, "ZIP container", false},
    {{"PK\x05\x06", 4}, "ZIP container", false},
    {"Rar!", "Archive", false},
    {{"7z\xBC\xAF\x27\x1C", 6}, "Archive", false},
    {{"\x1F\x8B", 2}, "GZIP", false},
    {"#!", "Script", true},
}};

struct TypeByKey {
  std::string_view key;
  const char* type;
};

constexpr std::array<TypeByKey, 10> kTypesByExtension = {{
    {"pdf", "PDF"},
    {"png", "PNG"},
    {"jpg", "JPEG"},
    {"jpeg", "JPEG"},
    {"gif", "GIF"},
    {"zip", "ZIP container"},
    {"docx", "ZIP container"},
    {"xlsx", "ZIP container"},
    {"pptx", "ZIP container"},
    {"gz", "GZIP"},
}};

constexpr std::array<TypeByKey, 4> kTypesByMediaType = {{
    {"application/pdf", "PDF"},
    {"image/png", "PNG"},
    {"image/jpeg", "JPEG"},
    {"image/gif", "GIF"},
}};

const QString kMismatchWarning = QStringLiteral(
    "The file header does not match its name or declared type. No malware scan was performed.");
const QString kRunsCodeWarning = QStringLiteral(
    "This file may run code, install software or contain macros. No malware scan was performed.");
const QString kArchiveWarning = QStringLiteral("Archive contents were not inspected or scanned.");

// ASCII-only case folding: names are matched as the original's case-insensitive pattern matched them,
// which never folds a non-ASCII letter onto an ASCII one.
QString asciiLower(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    out.append(c.unicode() >= 'A' && c.unicode() <= 'Z' ? QChar(c.unicode() + ('a' - 'A')) : c);
  }
  return out;
}

bool isAsciiAlnum(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// The characters after the last dot, lower-cased, when they are all ASCII letters and digits.
std::optional<QString> alnumExtension(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(u'.');
  if (dot < 0 || dot + 1 >= fileName.size()) return std::nullopt;
  const QStringView tail = QStringView(fileName).mid(dot + 1);
  for (QChar c : tail) {
    if (!isAsciiAlnum(c)) return std::nullopt;
  }
  return asciiLower(tail);
}

// An extension that the type database knows. The text after a name's last dot is often none:
// "geckodriver-v0.34.0-linux64" is an executable of this platform as much as "geckodriver" is.
bool hasKnownExtension(const QString& fileName) {
  return !QMimeDatabase().suffixForFileName(fileName).isEmpty();
}

template <std::size_t N>
bool endsWithListedExtension(const QString& lowerName, const std::array<std::u16string_view, N>& list) {
  for (std::u16string_view ext : list) {
    const qsizetype length = static_cast<qsizetype>(ext.size());
    if (lowerName.size() > length && lowerName.at(lowerName.size() - length - 1) == u'.' &&
        QStringView(lowerName).right(length) == QStringView(ext.data(), length)) {
      return true;
    }
  }
  return false;
}

bool hasRiskyExtension(const QString& fileName) {
  const QString lower = asciiLower(fileName);
  return endsWithListedExtension(lower, kRiskyExtensions) ||
         endsWithListedExtension(lower, kLinuxRiskyExtensions) ||
         endsWithListedExtension(lower, kPythonExtensions);
}

// The declared media type without parameters, trimmed and lower-cased; nothing when none was given.
std::optional<std::string> mediaTypeKey(const std::optional<QString>& mimeType) {
  if (!mimeType) return std::nullopt;
  const qsizetype semicolon = mimeType->indexOf(u';');
  const QString bare = semicolon < 0 ? *mimeType : mimeType->left(semicolon);
  return bare.trimmed().toLower().toStdString();
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, const std::string& key) {
  for (std::string_view entry : list) {
    if (entry == key) return true;
  }
  return false;
}

template <std::size_t N>
bool startsWithAny(const std::array<std::string_view, N>& prefixes, const std::string& key) {
  return std::ranges::any_of(prefixes, [&key](std::string_view prefix) { return key.starts_with(prefix); });
}

// A declared type known to open as a document or media file and run nothing. Text is, when the type
// database knows its kind and does not count it among the runnable ones (scripts of Python, Perl, the
// shells and the like).
bool isHarmlessType(const std::string& key) {
  if (startsWithAny(kHarmlessFamilies, key) || contains(kHarmlessDocuments, key) ||
      startsWithAny(kHarmlessDocumentFamilies, key)) {
    return true;
  }
  if (!key.starts_with("text/")) return false;
  const QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromStdString(key));
  return type.isValid() && !type.inherits(QStringLiteral("application/x-executable"));
}

template <std::size_t N>
std::optional<QString> lookUp(const std::array<TypeByKey, N>& table, const std::string& key) {
  for (const TypeByKey& row : table) {
    if (row.key == key) return QString::fromLatin1(row.type);
  }
  return std::nullopt;
}

bool hasDirectionControl(const QString& fileName) {
  for (QChar c : fileName) {
    const char16_t u = c.unicode();
    if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069)) return true;
  }
  return false;
}

// JavaScript's notion of leading white space, which includes the byte-order mark.
bool isLeadingSpace(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

struct Sniffed {
  std::optional<QString> type;
  bool risky = false;
};

Sniffed sniffText(const QByteArray& head) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder.decode(head);
  qsizetype start = 0;
  while (start < text.size() && isLeadingSpace(text.at(start))) ++start;
  const QString lead = text.mid(start, 16).toLower();
  if (lead.startsWith(u"<!doctype html") || lead.startsWith(u"<html")) return {QStringLiteral("HTML"), false};
  if (lead.startsWith(u"<script")) return {QStringLiteral("Script"), true};
  return {};
}

Sniffed sniff(const QByteArray& head) {
  const std::string_view view(head.constData(), static_cast<std::size_t>(head.size()));
  for (const Signature& signature : kSignatures) {
    if (view.starts_with(signature.bytes)) return {QString::fromLatin1(signature.type), signature.risky};
  }
  return sniffText(head);
}

}  // namespace

bool DownloadSafety::listedAsRunnable(const QString& fileName, const std::optional<QString>& mimeType) {
  if (hasRiskyExtension(fileName)) return true;
  const std::optional<std::string> key = mediaTypeKey(mimeType);
  return key && (contains(kRiskyMediaTypes, *key) || contains(kLinuxRiskyMediaTypes, *key));
}

bool DownloadSafety::riskyName(const QString& fileName, const std::optional<QString>& mimeType) {
  if (listedAsRunnable(fileName, mimeType)) return true;
  // Without an extension, the type the server declares is all there is to go by, and servers declare
  // executables under many names ("binary/octet-stream", "application/force-download", ...).
  const std::optional<std::string> key = mediaTypeKey(mimeType);
  return !hasKnownExtension(fileName) && !(key && isHarmlessType(*key));
}

bool DownloadSafety::runsCode(const QString& fileName, const std::optional<QString>& mimeType,
                              const QByteArray& head) {
  return listedAsRunnable(fileName, mimeType) || runnableHeader(head);
}

bool DownloadSafety::runnableHeader(const QByteArray& bytes) {
  const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return std::ranges::any_of(kSignatures, [view](const Signature& signature) {
    return signature.risky && view.starts_with(signature.bytes);
  });
}

bool DownloadSafety::headerDecides(const QByteArray& bytes) {
  const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // Undecided only while what arrived is the start of a program's signature and not yet all of it.
  return std::ranges::none_of(kSignatures, [view](const Signature& signature) {
    return signature.risky && view.size() < signature.bytes.size() && signature.bytes.starts_with(view);
  });
}

DownloadSafetyAssessment DownloadSafety::assess(const std::optional<QString>& mimeType,
                                                const QString& fileName, const QByteArray& bytes) {
  const QByteArray head = bytes.left(kHeadSize);
  const bool riskyByName = riskyName(fileName, mimeType);
  const Sniffed sniffed = sniff(head);

  const std::optional<QString> extension = alnumExtension(fileName);
  const std::optional<QString> typeByName =
      extension ? lookUp(kTypesByExtension, extension->toStdString()) : std::nullopt;
  const bool nameMismatch = typeByName && !head.isEmpty() && typeByName != sniffed.type;

  const std::optional<std::string> mediaKey = mediaTypeKey(mimeType);
  const std::optional<QString> typeByMedia = mediaKey ? lookUp(kTypesByMediaType, *mediaKey) : std::nullopt;
  const bool typeMismatch = typeByMedia && sniffed.type && typeByMedia != sniffed.type;

  const bool disguised = hasDirectionControl(fileName);
  const bool runsCode = riskyByName || sniffed.risky || disguised;

  DownloadSafetyAssessment assessment;
  assessment.risky = runsCode || nameMismatch || typeMismatch;
  assessment.detectedType = sniffed.type;
  if (nameMismatch || typeMismatch) {
    assessment.warning = kMismatchWarning;
  } else if (runsCode) {
    assessment.warning = kRunsCodeWarning;
  } else if (sniffed.type == u"Archive" || sniffed.type == u"ZIP container" || sniffed.type == u"GZIP") {
    assessment.warning = kArchiveWarning;
  }
  return assessment;
}

}  // namespace varnel::security
