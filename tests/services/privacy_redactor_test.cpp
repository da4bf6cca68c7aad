#include "varnel/security/privacy_redactor.h"

#include <gtest/gtest.h>

namespace {

using varnel::security::PrivacyRedactor;

struct TextCase {
  const char* name;
  QString input;
  QString expected;
};

class PrivacyRedactorText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PrivacyRedactorText, Redacts) {
  EXPECT_EQ(PrivacyRedactor::text(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PrivacyRedactorText,
    ::testing::Values(
        TextCase{"plain", "best pasta recipes", "best pasta recipes"},
        TextCase{"bearer_header", "Authorization: Bearer abc.DEF-123_x==", "Authorization: [REDACTED]"},
        TextCase{"provider_key", "key sk-abcdefghijkl0123 here", "key [REDACTED] here"},
        TextCase{"short_provider_key_stays", "sk-abc123", "sk-abc123"},
        TextCase{"jwt", "token eyJhbGciOi.eyJzdWIi.c2lnbmF0dXJl end", "token [REDACTED] end"},
        TextCase{"json_password", R"({"user": "ann", "password": "hunter2"})",
                 R"({"user": "ann", "password":"[REDACTED]"})"},
        TextCase{"json_single_quotes", R"({'user': 'ann', 'password': 'hunter2'})",
                 R"({'user': 'ann', 'password':"[REDACTED]"})"},
        TextCase{"json_pinned_not_sensitive", R"({"pinned": true})", R"({"pinned": true})"},
        TextCase{"json_user_pin", R"({"user_pin": 1234})", R"({"user_pin":"[REDACTED]"})"},
        TextCase{"phrase_is", "my passcode is tiger9 ok", "my passcode=[REDACTED] ok"},
        TextCase{"phrase_hai", "mera password hai abc123", "mera password=[REDACTED]"},
        TextCase{"phrase_colon", "OTP: 554433, thanks", "OTP=[REDACTED], thanks"},
        TextCase{"phrase_card_number", "card number = \"4111 1111\"", "card number=[REDACTED]"},
        TextCase{"phrase_long_word", "password: Sommerwind", "password=[REDACTED]"},
        TextCase{"phrase_kana_digits", "pin is \u306A\u306A\u3055\u3093\u306A\u306A", "pin=[REDACTED]"},
        TextCase{"phrase_goes_on", "The OTP is not coming", "The OTP is not coming"},
        TextCase{"phrase_goes_on_hinglish", "otp hai nahi aaya", "otp hai nahi aaya"},
        TextCase{"phrase_goes_on_quoted", "The PIN is \"wrong\"", "The PIN is \"wrong\""},
        // The planner's files carry the user's words inside JSON strings: only the secret itself goes.
        TextCase{"phrase_ends_json_string", R"({"answer":"OTP: 554433"})", R"({"answer":"OTP=[REDACTED]"})"},
        TextCase{"phrase_ends_json_list_item", R"(["pin is 4829", "ok"])", R"(["pin=[REDACTED]", "ok"])"},
        TextCase{"phrase_ends_json_list", R"(["OTP: 554433"])", R"(["OTP=[REDACTED]"])"},
        TextCase{"phrase_ends_json_inside_json", R"({"file":"{\"answer\":\"OTP: 554433\"}"})",
                 R"({"file":"{\"answer\":\"OTP=[REDACTED]\"}"})"},
        TextCase{"phrase_ends_pretty_json_string", "{\"a\": \"password: hunter22\"\n}",
                 "{\"a\": \"password=[REDACTED]\"\n}"},
        TextCase{"phrase_escaped_quotes_in_json", R"({"answer":"password is \"my dog\"","n":1})",
                 R"({"answer":"password=[REDACTED]","n":1})"},
        TextCase{"phrase_escapes_in_json_value", R"({"answer":"password: a\"b"})",
                 R"({"answer":"password=[REDACTED]"})"},
        TextCase{"phrase_no_value_before_json_string_end", R"({"q":"the password is ","a":"x"})",
                 R"({"q":"the password is ","a":"x"})"},
        TextCase{"phrase_quote_inside_plain_value", "password: ab\"cd", "password=[REDACTED]"},
        TextCase{"url_ends_json_string", R"({"text":"https://x.example/a?token=1"})",
                 R"({"text":"https://x.example/a"})"},
        TextCase{"url_in_escaped_quotes_in_json", R"({"text":"see \"https://x.example/a?token=1\" now"})",
                 R"({"text":"see \"https://x.example/a\" now"})"},
        TextCase{"card_luhn", "pay 4111 1111 1111 1111 now", "pay [REDACTED PAYMENT NUMBER] now"},
        TextCase{"card_luhn_fails", "pay 4111 1111 1111 1112 now", "pay 4111 1111 1111 1112 now"},
        TextCase{"card_hyphens", "4111-1111-1111-1111", "[REDACTED PAYMENT NUMBER]"},
        TextCase{"twelve_digits", "call 411111111111", "call 411111111111"},
        TextCase{"url_private_parts",
                 "see https://bob:pw@example.com/a?email=a%40b.c&utm_source=x&access_token=t#frag end",
                 "see https://example.com/a?utm_source=x end"},
        TextCase{"url_only_state", "https://example.com/cb?state=abc", "https://example.com/cb"},
        TextCase{"mailto_untouched", "write mailto:ann@example.com", "write mailto:ann@example.com"},
        TextCase{"private_key_block",
                 "a -----BEGIN RSA PRIVATE KEY-----\nMIIB\n-----END RSA PRIVATE KEY----- b",
                 "a [REDACTED PRIVATE KEY] b"},
        TextCase{"private_key_unterminated", "x -----BEGIN PRIVATE KEY-----\nMIIB",
                 "x [REDACTED PRIVATE KEY]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrivacyRedactor, CutsBeforeRedacting) {
  const QString text =
      QStringLiteral("abc -----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY----- tail");
  EXPECT_EQ(PrivacyRedactor::text(text, 36), QStringLiteral("abc [REDACTED PRIVATE KEY]"));
  EXPECT_EQ(PrivacyRedactor::text(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
}

TEST(PrivacyRedactor, SensitiveKeys) {
  EXPECT_TRUE(PrivacyRedactor::isSensitiveKey("pin-code"));
  EXPECT_TRUE(PrivacyRedactor::isSensitiveKey("user_pin"));
  EXPECT_FALSE(PrivacyRedactor::isSensitiveKey("pinned"));
  EXPECT_TRUE(PrivacyRedactor::isSensitiveKey("My SSN"));
  EXPECT_FALSE(PrivacyRedactor::isSensitiveKey("lessons"));
  EXPECT_TRUE(PrivacyRedactor::isSensitiveKey("Driving Licence"));
  EXPECT_TRUE(PrivacyRedactor::isSensitiveKey("x-api-key"));
}

TEST(PrivacyRedactor, UrlRefusesOtherSchemes) {
  EXPECT_EQ(PrivacyRedactor::url("mailto:ann@example.com"), QString());
  EXPECT_EQ(PrivacyRedactor::url("file:///etc/passwd"), QString());
  EXPECT_EQ(PrivacyRedactor::url("https://example.com/?q=cats"),
            QStringLiteral("https://example.com/?q=cats"));
}

TEST(PrivacyRedactor, Values) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int i = 0; i < 150; ++i) {
    list.push_back("item");
  }
  const nlohmann::ordered_json input = {{"cookie", {{"a", 1}}},
                                        {"pageUrl", "about:blank"},
                                        {"note", "password: x1"},
                                        {"items", list},
                                        {"n", 5}};
  const nlohmann::ordered_json result = PrivacyRedactor::value(input);
  EXPECT_EQ(result["cookie"], "[REDACTED]");
  EXPECT_EQ(result["pageUrl"], "");
  EXPECT_EQ(result["note"], "password=[REDACTED]");
  EXPECT_EQ(result["items"].size(), 100u);
  EXPECT_EQ(result["n"], 5);
}

}  // namespace

namespace {

struct CutCase {
  const char* name;
  QString input;
  qsizetype limit;
  QString expected;
};

class PrivacyRedactorCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(PrivacyRedactorCut, ASecretAcrossTheLimitEndsTheResultAsItsReplacement) {
  EXPECT_EQ(PrivacyRedactor::text(GetParam().input, GetParam().limit), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, PrivacyRedactorCut,
    ::testing::Values(
        CutCase{"card", "pay 4111 1111 1111 1111 now", 10, "pay [REDACTED PAYMENT NUMBER]"},
        CutCase{"card_failing_luhn_is_cut", "pay 4111 1111 1111 1112 now", 10, "pay 4111 1"},
        CutCase{"jwt", "token eyJhbGciOi.eyJzdWIi.c2lnbmF0dXJl end", 20, "token [REDACTED]"},
        CutCase{"provider_key", "key sk-abcdefghijkl0123 here", 10, "key [REDACTED]"},
        CutCase{"bearer", "Authorization: Bearer abcdef", 23, "Authorization: [REDACTED]"},
        CutCase{"phrase", "my password is hunter2 ok", 17, "my password=[REDACTED]"},
        CutCase{"earlier_text_still_redacted", "a@b https://x.example/?email=e card 4111111111111111", 40,
                "a@b https://x.example/ card [REDACTED PAYMENT NUMBER]"},
        CutCase{"secret_after_the_cut_is_not_added", "hello world sk-abcdefghijkl0123", 7, "hello w"},
        CutCase{"plain", "hello world", 7, "hello w"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrivacyRedactor, LinkSecretsAreDroppedFromAddresses) {
  EXPECT_EQ(
      PrivacyRedactor::url("https://example.com/reset?reset_token=a&sid=b&JWT=c&csrf=d&xsrf=e&tokens=f&q=1"),
      QStringLiteral("https://example.com/reset?q=1"));
  EXPECT_EQ(PrivacyRedactor::url("https://bucket.example/f?X-Amz-Credential=a&X-Amz-Signature=b&"
                                 "X-Amz-Security-Token=c&X-Amz-Expires=60"),
            QStringLiteral("https://bucket.example/f?X-Amz-Expires=60"));
  EXPECT_EQ(PrivacyRedactor::url("https://example.com/?side=left&inside=1"),
            QStringLiteral("https://example.com/?side=left&inside=1"));
}

TEST(PrivacyRedactor, TokenIsSensitiveAsAWholePart) {
  for (const char* key : {"token", "auth_token", "csrf-token", "My Token", "access_token"}) {
    EXPECT_TRUE(PrivacyRedactor::isSensitiveKey(key)) << key;
  }
  for (const char* key : {"tokens", "tokenizer", "stoken"}) {
    EXPECT_FALSE(PrivacyRedactor::isSensitiveKey(key)) << key;
  }
  EXPECT_EQ(PrivacyRedactor::text(R"({"token": "abc", "tokens": 3})"),
            QStringLiteral(R"({"token":"[REDACTED]", "tokens": 3})"));
}

}  // namespace
