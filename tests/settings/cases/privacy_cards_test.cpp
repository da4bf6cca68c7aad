#include "varnel/pages/settings/privacy_card_rules.h"

#include <gtest/gtest.h>

namespace {

using varnel::pages::PrivacyCardRules;

TEST(PrivacyCardRulesTest, StatusSubtitleNamesTheRuleVersionAndTheLocalUpdateTime) {
  const QTimeZone zone(QByteArrayLiteral("Asia/Kolkata"));
  const foundation::Time updated = foundation::Time::parse(u"2024-05-01T08:15:10.250Z");
  const struct {
    std::optional<qint64> version;
    std::optional<foundation::Time> updatedAt;
    QString subtitle;
  } cases[] = {
      {std::nullopt, updated, QStringLiteral("Bundled filter version unavailable")},
      {7, std::nullopt, QStringLiteral("Rule version 7")},
      {7, updated, QStringLiteral("Rule version 7 · List updated 2024-05-01 13:45:10")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrivacyCardRules::adBlockStatusSubtitle(c.version, c.updatedAt, zone), c.subtitle);
  }
}

TEST(PrivacyCardRulesTest, ExceptionsAreLowerCasedHostsOrNothingAtAll) {
  const struct {
    QString text;
    std::optional<QStringList> hosts;
  } cases[] = {
      {QStringLiteral("Example.COM,  news.Site.org ,"), QStringList{"example.com", "news.site.org"}},
      {QString(), QStringList{}},
      {QStringLiteral("example.com, https://ads.example"), std::nullopt},
      {QStringLiteral("example.com/path"), std::nullopt},
      {QStringLiteral("-bad.example"), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrivacyCardRules::parseExceptions(c.text), c.hosts) << c.text.toStdString();
  }
}

}  // namespace
