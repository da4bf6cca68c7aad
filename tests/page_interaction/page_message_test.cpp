#include "varnel/browser/page_message.h"

#include <gtest/gtest.h>

namespace varnel::browser {
namespace {

const ContextReport* reportOf(const PageMessage::Content& content) {
  return std::get_if<ContextReport>(&content);
}
const PageFile* fileOf(const PageMessage::Content& content) { return std::get_if<PageFile>(&content); }

struct ReportCase {
  const char* json;
  ContextMenuType type;
  const char* url;           // nullptr: absent
  const char* selectedText;  // nullptr: absent
};

class ContextReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ContextReportTest, ReadsTheReportedTarget) {
  const ReportCase& c = GetParam();
  const PageMessage::Content content = PageMessage::read(QString::fromUtf8(c.json));
  const ContextReport* report = reportOf(content);
  ASSERT_NE(report, nullptr) << c.json;
  EXPECT_EQ(report->type, c.type) << c.json;
  EXPECT_EQ(report->url, c.url ? std::optional(QString::fromUtf8(c.url)) : std::nullopt) << c.json;
  EXPECT_EQ(report->selectedText,
            c.selectedText ? std::optional(QString::fromUtf8(c.selectedText)) : std::nullopt)
      << c.json;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContextReportTest,
    ::testing::Values(
        ReportCase{R"({"type":"link","url":"https://a.test/","title":"A","selectedText":"x"})",
                   ContextMenuType::link, "https://a.test/", nullptr},
        ReportCase{R"({"type":"image","imageUrl":"https://a.test/i.png","url":"https://a.test/i.png"})",
                   ContextMenuType::image, "https://a.test/i.png", nullptr},
        ReportCase{R"({"type":"video","url":"https://a.test/v.mp4"})", ContextMenuType::video,
                   "https://a.test/v.mp4", nullptr},
        ReportCase{R"({"type":"text","selectedText":"hello","url":"https://a.test/"})", ContextMenuType::text,
                   "https://a.test/", "hello"},
        ReportCase{R"({"type":"page","selectedText":"kept"})", ContextMenuType::page, nullptr, "kept"},
        ReportCase{R"({"type":"surprise","x":3,"y":4})", ContextMenuType::page, nullptr, nullptr},
        ReportCase{R"({"type":7,"url":9})", ContextMenuType::page, nullptr, nullptr},
        ReportCase{R"({})", ContextMenuType::page, nullptr, nullptr}));

TEST(PageMessageTest, DropsWhatIsNotAReportOrAFile) {
  for (const char* json :
       {"", "[1,2]", "\"text\"", "{\"type\":", "{\"type\":\"download_trigger\",\"url\":\"x\"}", "null"}) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(PageMessage::read(QString::fromUtf8(json)))) << json;
  }
}

QString fileMessage(const QString& dataUrl, const QString& rest = {}) {
  return QStringLiteral(R"({"type":"blob_download","dataUrl":"%1"%2})").arg(dataUrl, rest);
}

TEST(PageMessageTest, ReadsAPageFileWithItsDefaults) {
  const PageMessage::Content named = PageMessage::read(
      fileMessage(QStringLiteral("data:text/plain;base64,aGVsbG8="),
                  QStringLiteral(R"(,"suggestedFileName":"a:b.txt","mimeType":"text/plain")")));
  ASSERT_NE(fileOf(named), nullptr);
  EXPECT_EQ(fileOf(named)->bytes, QByteArray("hello"));
  EXPECT_EQ(fileOf(named)->fileName, QStringLiteral("a:b.txt"));
  EXPECT_EQ(fileOf(named)->mimeType, QStringLiteral("text/plain"));

  const PageMessage::Content bare = PageMessage::read(fileMessage(QStringLiteral("data:a/b;base64,")));
  ASSERT_NE(fileOf(bare), nullptr);
  EXPECT_TRUE(fileOf(bare)->bytes.isEmpty());
  EXPECT_EQ(fileOf(bare)->fileName, QStringLiteral("download"));
  EXPECT_EQ(fileOf(bare)->mimeType, QStringLiteral("application/octet-stream"));
}

TEST(PageMessageTest, DropsMalformedDataUrls) {
  for (const char* dataUrl :
       {"data:text/plain,aGVsbG8=", "DATA:text/plain;base64,aGVsbG8=", "data:text;base64,aGk=",
        "data:text/plain;base64,aGVsbG8",
        "data:text/plain;base64,a GVsbG8=", "data:text/pl ain;base64,aGk=", "xdata:a/b;base64,aGk="}) {
    EXPECT_TRUE(
        std::holds_alternative<std::monostate>(PageMessage::read(fileMessage(QString::fromUtf8(dataUrl)))))
        << dataUrl;
  }
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      PageMessage::read(QStringLiteral(R"({"type":"blob_download","dataUrl":5})"))));
}

TEST(PageMessageTest, HoldsTheExactLengthLimits) {
  // "data:a/b;base64," is 16 characters; a longer MIME type makes the URL one character too long.
  const QString payload(PageMessage::kMaxDataUrlLength - 16, QLatin1Char('A'));
  const PageMessage::Content longest =
      PageMessage::read(fileMessage(QStringLiteral("data:a/b;base64,") + payload));
  ASSERT_NE(fileOf(longest), nullptr);
  EXPECT_EQ(fileOf(longest)->bytes.size(), payload.size() / 4 * 3);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      PageMessage::read(fileMessage(QStringLiteral("data:a/bc;base64,") + payload))));

  QString padded = QStringLiteral(R"({"type":"link","url":"u"})");
  padded += QString(PageMessage::kMaxMessageLength - padded.size(), QLatin1Char(' '));
  EXPECT_NE(reportOf(PageMessage::read(padded)), nullptr);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(PageMessage::read(padded + QLatin1Char(' '))));
}

TEST(PageMessageTest, KeepsEscapedAndShortStringsAsTheParserReadsThem) {
  const QString longText(70'000, QLatin1Char('x'));
  const PageMessage::Content content = PageMessage::read(
      QStringLiteral(R"({"type":"text","selectedText":"%1","title":"\u00e9\"q\"","url":"\u00001"})")
          .arg(longText));
  const ContextReport* report = reportOf(content);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->selectedText, longText);
  EXPECT_EQ(report->title, QStringLiteral("é\"q\""));
  EXPECT_EQ(report->url, QStringLiteral(u"\u00001"));
}

}  // namespace
}  // namespace varnel::browser
