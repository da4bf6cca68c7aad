/*
 * Checks the two halves of offering a restock reminder: whether an answer calls for one, and
 * whether a filled-in request may be used. The request is a plain value of title, address and
 * minutes, and isValid judges all three together. Each refused row spoils one of them and leaves
 * the others good.
 */
#include "commands_test_support.h"

#include "varnel/agent/restock_reminder_request.h"

using varnel::agent::RestockReminderRequest;

namespace {

const QString kProduct = QStringLiteral("https://shop.example/kettle?id=7");

TEST(RestockReminderRequest, ValidOnlyWithATitleAProductPageAndAKnownInterval) {
  struct Row {
    QString title;
    QString url;
    int interval;
    bool valid;
  };
  const Row rows[] = {
      {QStringLiteral("Kettle"), kProduct, 60, true},
      {QStringLiteral("Kettle"), kProduct, 360, true},
      {QStringLiteral("Kettle"), kProduct, 1440, true},
      {QStringLiteral("Kettle"), kProduct, 120, false},
      {QStringLiteral("   "), kProduct, 60, false},
      {QString(160, u'k'), kProduct, 60, true},
      {QString(161, u'k'), kProduct, 60, false},
      {QStringLiteral("Kettle"), kProduct + u' ', 60, false},
      {QStringLiteral("Kettle"), u' ' + kProduct, 60, false},
      {QStringLiteral("Kettle"), QStringLiteral("https://user:pw@shop.example/k"), 60, false},
      {QStringLiteral("Kettle"), QStringLiteral("ftp://shop.example/k"), 60, false},
      {QStringLiteral("Kettle"), QStringLiteral("https://shop.example/") + QString(2048 - 21, u'a'), 60,
       true},
      {QStringLiteral("Kettle"), QStringLiteral("https://shop.example/") + QString(2048 - 20, u'a'), 60,
       false},
  };
  for (const Row& row : rows) {
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((RestockReminderRequest{row.title, row.url, row.interval}.isValid()), row.valid)
        << row.title.left(20).toStdString() << " " << row.url.left(40).toStdString() << " " << row.interval;
  }
}

TEST(RestockReminderRequest, OffersAReminderWhenTheAnswerSaysOutOfStock) {
  for (const char* answer : {"This kettle is Out of Stock right now.", "Currently out-of-stock.",
                             "It sold out fast", "Temporarily unavailable at this store"}) {
    EXPECT_TRUE(RestockReminderRequest::shouldOffer(QString::fromUtf8(answer))) << answer;
  }
  // Near misses: the words must stand as written, so "soldout" and "unavailable" without
  // "temporarily" offer nothing.
  for (const char* answer : {"In stock and ships today.", "The stockout ended", "soldout", "unavailable"}) {
    EXPECT_FALSE(RestockReminderRequest::shouldOffer(QString::fromUtf8(answer))) << answer;
  }
}

}  // namespace
