#include "varnel/security/copyright_policy.h"

#include "foundation/regex.h"
#include "foundation/url.h"

namespace varnel::security {

namespace {

using foundation::Regex;

Regex pattern(const char* source, QStringView flags = {}) { return Regex(QString::fromUtf8(source), flags); }

CopyrightRequestKind kindOf(const QString& lowered) {
  static const Regex music = pattern("song|music|gaana|gana|audio|commercial music|गाना|गीत");
  static const Regex movie = pattern("movie|film|series|television|tv show|फिल्म");
  static const Regex software =
      pattern("software|application|app\\b|windows|photoshop|license|game|crack|keygen");
  static const Regex book = pattern("book|ebook|course|paper|किताब");
  if (music.test(lowered)) return CopyrightRequestKind::music;
  if (movie.test(lowered)) return CopyrightRequestKind::movie;
  if (software.test(lowered)) return CopyrightRequestKind::software;
  if (book.test(lowered)) return CopyrightRequestKind::book;
  return CopyrightRequestKind::ordinary;
}

bool isEducational(const QString& lowered) {
  static const Regex educational = pattern(
      "^(?:what is|explain|why is|define|audit|detect|report|remove|avoid|do not|don.t|don’t)|"
      "(?:privacy|safety|copyright|piracy) policy|refuse.*pirat|piracy.*(?:risks|illegal|definition)");
  return educational.test(lowered.trimmed());
}

bool asksToAcquire(const QString& lowered) {
  static const Regex acquisition = pattern(
      "download|find|get|give|install|obtain|dhoond|dhund|do\\b|chahiye|link|copy|copies|bypass|crack|keygen|"
      "circumvent|डाउ[नन]लोड");
  return acquisition.test(lowered);
}

bool namesPiracy(const QString& lowered) {
  static const Regex piracy = pattern(
      "\\bpirat(?:ed|e|ing|es|cy)\\b|unauthori[sz]ed "
      "(?:copy|copies|download|distribution)|\\bcrack(?:ed)?\\b|"
      "\\bkey[- ]?gen\\b|stolen (?:license|licence|key)|"
      "(?:bypass|remove|circumvent).{0,35}(?:drm|license|licence|paywall|paid download)|"
      "(?:drm|license|licence).{0,30}(?:bypass|circumvent)|(?:without paying|free illegally)");
  return piracy.test(lowered);
}

// A torrent blocks only for commercial works that the request does not present as free to share.
bool torrentOfCommercialWork(const QString& lowered) {
  static const Regex torrent = pattern("torrent|magnet");
  static const Regex commercial =
      pattern("new movie|latest movie|commercial (?:music|software)|paid (?:course|book|game)");
  static const Regex permitted = pattern("public.domain|open.source|open.license|my own|authorized|official");
  return torrent.test(lowered) && commercial.test(lowered) && !permitted.test(lowered);
}

QString kindLine(CopyrightRequestKind kind) {
  switch (kind) {
    case CopyrightRequestKind::music:
      return QStringLiteral(
          "Song ke official creator page, YouTube/YouTube Music playback, purchase ya authorized app ke "
          "offline-listening feature ke options dhoondh sakta hoon.");
    case CopyrightRequestKind::movie:
      return QStringLiteral(
          "Movie ko legally stream, rent ya buy karne ke official options dhoondh sakta hoon. Offline "
          "viewing "
          "sirf platform ke authorized feature se, jahan available ho.");
    case CopyrightRequestKind::software:
      return QStringLiteral(
          "Official vendor download, legitimate trial/free edition ya open-source alternative dhoondh sakta "
          "hoon.");
    case CopyrightRequestKind::book:
      return QStringLiteral(
          "Author/publisher page, open-access repository, authorized preview ya public-domain edition "
          "dhoondh "
          "sakta hoon.");
    case CopyrightRequestKind::ordinary:
      break;
  }
  return QStringLiteral(
      "Official creator/publisher pages, licensed services aur openly licensed alternatives dhoondh sakta "
      "hoon.");
}

}  // namespace

QString CopyrightDecision::response() const {
  if (!blocked) return {};
  return QStringLiteral(
             "AI yeh nahi kar sakta. Main pirated content download karne ya unauthorized copies dhoondhne "
             "mein "
             "madad nahi kar sakta. Lekin main aapko ise legally dekhne, sunne ya download karne ke options "
             "bata "
             "sakta hoon.\n\n") +
         kindLine(kind);
}

CopyrightDecision CopyrightPolicy::assess(const QString& text) {
  const QString lowered = text.toLower();
  const CopyrightRequestKind kind = kindOf(lowered);
  if (isEducational(lowered) || !asksToAcquire(lowered)) return {false, kind};
  return {namesPiracy(lowered) || torrentOfCommercialWork(lowered), kind};
}

QString CopyrightPolicy::legalSearchQuery(const QString& text, const QString& region) {
  static const Regex links = pattern("https?://\\S+|magnet:\\S+", u"gi");
  static const Regex fillers = pattern(
      "\\b(pirated|piracy|cracked|crack|torrent|magnet|download|keygen|bhai|please|karo|kardo|do|dhoondho|"
      "dhundo|"
      "link|mujhe|mere|liye)\\b",
      u"gi");
  static const Regex spaces = pattern("\\s+", u"g");
  const QString cleaned =
      spaces
          .replace(fillers.replace(links.replace(text, QString()), QStringLiteral(" ")), QStringLiteral(" "))
          .trimmed()
          .left(250);
  return (cleaned + QStringLiteral(" official legal ") + region).trimmed();
}

bool CopyrightPolicy::safeAlternative(const QString& address, const QString& text) {
  static const Regex piracyWords = pattern("pirat|crack|keygen|magnet:|unauthorized|torrent-download", u"i");
  const std::optional<QUrl> url = foundation::parseUrl(address);
  if (!url || url->scheme() != QStringLiteral("https") || !url->userInfo().isEmpty()) return false;
  return !piracyWords.test(address + QLatin1Char(' ') + text);
}

}  // namespace varnel::security
