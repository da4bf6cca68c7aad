#pragma once

#include "varnel/services/varnel_search_result.h"

#include <QString>
#include <QStringList>

namespace varnel::browser {

// What the Olvek search page shows, computed without widgets.
class OlvekSearchRules {
 public:
  static inline const QStringList kCategories{QStringLiteral("Stream"), QStringLiteral("Web"),
                                              QStringLiteral("Images"), QStringLiteral("Videos"),
                                              QStringLiteral("News")};

  struct TopicMark {
    bool leaf = false;
    QString caption;
  };

  // The follow-up the assistant receives, about the query of the last search started; nothing for a
  // blank follow-up.
  static std::optional<QString> followUp(const QString& currentQuery, const QString& typed);
  static TopicMark topicMark(const QString& query);
  static QString sourcesHeading(qsizetype count);
  static QString cardSite(const services::VarnelSearchResult& result);
};

}  // namespace varnel::browser
