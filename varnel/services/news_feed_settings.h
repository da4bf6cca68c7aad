#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>

namespace varnel::services {

// Where the Discover stories come from: one publisher's RSS 2.0 feed, the hosts its articles may live
// on and the one host its pictures may come from. Settings, so tests point them at a local server.
struct NewsFeedSettings {
  QUrl feedUrl;
  // Lower-case host names, compared exactly.
  QSet<QString> articleHosts;
  QString imageHost;
  // The whole fetch, from sending to the last byte.
  std::chrono::milliseconds timeLimit{12000};
  // The publisher and edition the card names under the stories.
  QString attribution;

  // The feed the app reads.
  static NewsFeedSettings standard() {
    return NewsFeedSettings{
        QUrl(QStringLiteral("https://feeds.bbci.co.uk/news/world/asia/india/rss.xml")),
        {QStringLiteral("bbc.co.uk"), QStringLiteral("www.bbc.co.uk"), QStringLiteral("bbc.com"),
         QStringLiteral("www.bbc.com")},
        QStringLiteral("ichef.bbci.co.uk"),
        std::chrono::milliseconds(12000),
        QStringLiteral("BBC News · India"),
    };
  }
};

}  // namespace varnel::services
