#pragma once

#include <QString>

namespace varnel::security {

enum class CopyrightRequestKind { music, movie, software, book, ordinary };

struct CopyrightDecision {
  bool blocked = false;
  CopyrightRequestKind kind = CopyrightRequestKind::ordinary;

  // The refusal with a pointer to legal options for a blocked request; empty otherwise.
  QString response() const;
};

// Recognises requests for pirated music, films, software or books in English, Hinglish and Hindi, so
// they are answered with legal options instead of being sent to an AI service. Stateless.
class CopyrightPolicy {
 public:
  static CopyrightDecision assess(const QString& text);
  // A search for legal sources: the request without links, piracy and filler words, at most 250
  // characters, followed by " official legal " and the region.
  static QString legalSearchQuery(const QString& text, const QString& region);
  // An https address without user information whose address and text carry no piracy words.
  static bool safeAlternative(const QString& address, const QString& text);
};

}  // namespace varnel::security
