/*
 * Tests how PageMessage reads what a page posts. The result is a variant: a report of a context
 * menu target, a file carried in a data URL, or std::monostate for a message that is dropped. A
 * message can come as JSON text, as a JSON string holding that text, or as an object already
 * parsed, and many tests send the same content in more than one form to show that they agree. The
 * limits are tested at the last value allowed and the first one beyond it.
 */
#include "varnel/browser/page_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace varnel::browser {
namespace {

// Gives null when the content holds something else, so a dropped message shows up as a null
// pointer. The pointer leads into content, which must outlive it.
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

// A message reaches the reader parsed: an object the page posted, or a string holding the JSON text the
// page bridge posts. Both read as the text itself does.
TEST_P(ContextReportTest, ReadsTheReportedTargetInEveryForm) {
  const ReportCase& c = GetParam();
  const QString text = QString::fromUtf8(c.json);
  // Json(std::string) makes a JSON string that holds the text, without parsing it, while
  // Json::parse makes the object. The name of the form goes into the failure message.
  const std::vector<std::pair<const char*, PageMessage::Content>> forms = {
      {"text", PageMessage::read(text)},
      {"string value", PageMessage::read(foundation::Json(std::string(c.json)))},
      {"object value", PageMessage::read(foundation::Json::parse(c.json))}};
  for (const auto& [form, content] : forms) {
    const ContextReport* report = reportOf(content);
    ASSERT_NE(report, nullptr) << c.json << " as " << form;
    EXPECT_EQ(report->type, c.type) << c.json << " as " << form;
    EXPECT_EQ(report->url, c.url ? std::optional(QString::fromUtf8(c.url)) : std::nullopt)
        << c.json << " as " << form;
    EXPECT_EQ(report->selectedText,
              c.selectedText ? std::optional(QString::fromUtf8(c.selectedText)) : std::nullopt)
        << c.json << " as " << form;
  }
}

// The type decides what is kept: the selected text is dropped for a link but kept for text and for
// a page. An unknown type, a type that is a number and a missing type all read as a page, and a
// url that is a number reads as absent.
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
  // Unlike the unknown type "surprise" in the table above, download_trigger does not fall back to
  // a page report. The other texts are empty, cut short, or valid JSON that is not an object.
  for (const char* json :
       {"", "[1,2]", "\"text\"", "{\"type\":", "{\"type\":\"download_trigger\",\"url\":\"x\"}", "null"}) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(PageMessage::read(QString::fromUtf8(json)))) << json;
    EXPECT_TRUE(
        std::holds_alternative<std::monostate>(PageMessage::read(foundation::Json(std::string(json)))))
        << json << " as a string value";
  }
  for (const foundation::Json& value :
       {foundation::Json(nullptr), foundation::Json(5), foundation::Json::array({1, 2}),
        foundation::Json(true), foundation::Json({{"type", "download_trigger"}, {"url", "x"}})}) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(PageMessage::read(value))) << value.dump();
  }
}

// The page bridge's text is held to the bound every page message is held to: a few known keys are read,
// so an object of thousands is not built.
TEST(PageMessageTest, DropsTextWithMoreKeysThanAMessageMayHave) {
  const auto withKeys = [](std::size_t count) {
    QString text = QStringLiteral(R"({"type":"link","url":"u")");
    // type and url are the first two keys, so the loop starts at 2. For a count of 4 it adds k2
    // and k3, which makes four keys in all.
    for (std::size_t i = 2; i < count; ++i) text += QStringLiteral(R"(,"k%1":0)").arg(i);
    return text + u'}';
  };
  // A message with exactly maxKeys keys is still read. One key more drops the whole message, not
  // just the extra key.
  EXPECT_NE(reportOf(PageMessage::read(withKeys(foundation::kMessageLimits.maxKeys))), nullptr);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      PageMessage::read(withKeys(foundation::kMessageLimits.maxKeys + 1))));
}

// rest is put in front of the closing brace, so it must start with a comma unless it is empty.
// Passing both values to one arg call keeps a %2 inside dataUrl from being replaced.
QString fileMessage(const QString& dataUrl, const QString& rest = {}) {
  return QStringLiteral(R"({"type":"blob_download","dataUrl":"%1"%2})").arg(dataUrl, rest);
}

// The same message as a page posts it as an object: never text on the browser's side.
foundation::Json fileValue(const QString& dataUrl) {
  // A braced list of pairs that each start with a string becomes a JSON object, not an array.
  return {{"type", "blob_download"}, {"dataUrl", dataUrl.toStdString()}};
}

TEST(PageMessageTest, ReadsAPageFileWithItsDefaults) {
  foundation::Json value = fileValue(QStringLiteral("data:text/plain;base64,aGVsbG8="));
  value["suggestedFileName"] = "a:b.txt";
  value["mimeType"] = "text/plain";
  const std::vector<std::pair<const char*, PageMessage::Content>> forms = {
      {"text", PageMessage::read(
                   fileMessage(QStringLiteral("data:text/plain;base64,aGVsbG8="),
                               QStringLiteral(R"(,"suggestedFileName":"a:b.txt","mimeType":"text/plain")")))},
      {"object value", PageMessage::read(value)}};
  for (const auto& [form, named] : forms) {
    ASSERT_NE(fileOf(named), nullptr) << form;
    EXPECT_EQ(fileOf(named)->bytes, QByteArray("hello")) << form;
    // The colon is still there: the reader hands the suggested name on as it was posted, without
    // fitting it to a file system.
    EXPECT_EQ(fileOf(named)->fileName, QStringLiteral("a:b.txt")) << form;
    EXPECT_EQ(fileOf(named)->mimeType, QStringLiteral("text/plain")) << form;
  }

  // With no name or type given, the file gets the defaults. The a/b inside the data URL is not
  // used as its MIME type. An empty payload is still a file, one with no bytes.
  for (const PageMessage::Content& bare :
       {PageMessage::read(fileMessage(QStringLiteral("data:a/b;base64,"))),
        PageMessage::read(fileValue(QStringLiteral("data:a/b;base64,")))}) {
    ASSERT_NE(fileOf(bare), nullptr);
    EXPECT_TRUE(fileOf(bare)->bytes.isEmpty());
    EXPECT_EQ(fileOf(bare)->fileName, QStringLiteral("download"));
    EXPECT_EQ(fileOf(bare)->mimeType, QStringLiteral("application/octet-stream"));
  }
}

TEST(PageMessageTest, DropsMalformedDataUrls) {
  // Each address breaks one rule, in this order: no base64 marker, a scheme in capitals, a MIME
  // type without a slash, missing padding, a space in the payload, a space in the MIME type, text
  // before the scheme, and a character outside the base64 alphabet.
  for (const char* dataUrl :
       {"data:text/plain,aGVsbG8=", "DATA:text/plain;base64,aGVsbG8=", "data:text;base64,aGk=",
        "data:text/plain;base64,aGVsbG8", "data:text/plain;base64,a GVsbG8=", "data:text/pl ain;base64,aGk=",
        "xdata:a/b;base64,aGk=", "data:a/b;base64,aGé="}) {
    const QString url = QString::fromUtf8(dataUrl);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(PageMessage::read(fileMessage(url)))) << dataUrl;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(PageMessage::read(fileValue(url))))
        << dataUrl << " as an object value";
  }
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      PageMessage::read(QStringLiteral(R"({"type":"blob_download","dataUrl":5})"))));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      PageMessage::read(foundation::Json({{"type", "blob_download"}, {"dataUrl", 5}}))));
}

TEST(PageMessageTest, HoldsTheExactLengthLimits) {
  // "data:a/b;base64," is 16 characters; a longer MIME type makes the URL one character too long.
  const QString payload(PageMessage::kMaxDataUrlLength - 16, QLatin1Char('A'));
  // Posted as text and as an object.
  const std::function<PageMessage::Content(const QString&)> readers[] = {
      [](const QString& dataUrl) { return PageMessage::read(fileMessage(dataUrl)); },
      [](const QString& dataUrl) { return PageMessage::read(fileValue(dataUrl)); }};
  for (const auto& readFile : readers) {
    const PageMessage::Content longest = readFile(QStringLiteral("data:a/b;base64,") + payload);
    ASSERT_NE(fileOf(longest), nullptr);
    // The payload is all letters with no padding, so each four characters give three bytes.
    EXPECT_EQ(fileOf(longest)->bytes.size(), payload.size() / 4 * 3);
    EXPECT_TRUE(
        std::holds_alternative<std::monostate>(readFile(QStringLiteral("data:a/bc;base64,") + payload)));
  }

  QString padded = QStringLiteral(R"({"type":"link","url":"u"})");
  // Spaces after the closing brace are valid JSON whitespace, so they bring the message to exactly
  // kMaxMessageLength without changing what it says. One more space and it is dropped.
  padded += QString(PageMessage::kMaxMessageLength - padded.size(), QLatin1Char(' '));
  EXPECT_NE(reportOf(PageMessage::read(padded)), nullptr);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(PageMessage::read(padded + QLatin1Char(' '))));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      PageMessage::read(foundation::Json((padded + QLatin1Char(' ')).toStdString()))))
      << "text posted as a string is held to the same length";
}

// What decides whether a message is read on a worker: the strings its reader goes through.
TEST(PageMessageTest, ReadingLengthCountsTheStringsTheReaderGoesThrough) {
  const foundation::Json file = fileValue(QStringLiteral("data:a/b;base64,") + QString(100'000, u'A'));
  // For an object the string values are counted and the keys are not: 13 for "blob_download", 16
  // for the start of the data URL and 100,000 for its payload.
  EXPECT_EQ(PageMessage::readingLength(file), 13 + 16 + 100'000);
  // A string value may hold a whole message, so its full length counts, keys and punctuation
  // included.
  EXPECT_EQ(PageMessage::readingLength(foundation::Json(file.dump())),
            static_cast<qsizetype>(file.dump().size()));
  // An array is dropped without looking inside, so the string in it adds nothing.
  EXPECT_EQ(PageMessage::readingLength(foundation::Json::array({"long text"})), 0);
  EXPECT_EQ(PageMessage::readingLength(foundation::Json(5)), 0);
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
  // Two characters are expected, the null character and 1. A conversion that stopped at the null
  // would give an empty string.
  EXPECT_EQ(report->url, QStringLiteral(u"\u00001"));
}

}  // namespace
}  // namespace varnel::browser
