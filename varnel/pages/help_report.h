#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace varnel::pages {

// The mails the help page prepares: a problem report, a page problem or feedback, addressed to the
// support address with a subject and a body that ends with the build's diagnostic text.
class HelpReport {
 public:
  enum class Kind { bug, page, feedback };

  static QString subject(Kind kind);
  static QString body(Kind kind);
  static QUrl mailLink(Kind kind, const QString& address);
  // The pairs as "key=value" joined by "&", each side percent-encoded from UTF-8 as a URI component:
  // letters, digits and -_.!~*'() stay, every other byte (the space too) becomes %XX.
  static QString encodeQuery(const QList<QPair<QString, QString>>& pairs);
};

}  // namespace varnel::pages
