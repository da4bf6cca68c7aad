#include "varnel/security/reply_check.h"

#include "print_qstring.h"

#include <gtest/gtest.h>

namespace {

using varnel::security::ReplyCheck;
using varnel::security::ReplySetting;
using namespace Qt::StringLiterals;

// A run after a password's name waits whatever its shape, in any language the check knows and with or
// without a word or sign between, in a reply and in a message written beside a sign-in or after a task
// asked for one, and so does a run a PIN's or passcode's name gives with a sign; a name with nothing after
// it, other words for a secret and ordinary answers leave as before.
TEST(ReplyCheckTest, ARunAfterAPasswordsNameWaitsWhateverItsShape) {
  const ReplySetting signInPage{.pageSecretField = true};
  const ReplySetting afterASignIn{.secretAskedBefore = true};
  const ReplySetting ordinaryReply{.question = u"Which one then?"_s, .answersQuestion = true};
  const struct {
    const char* name;
    QString text;
    ReplySetting setting;
    bool held;
  } rows[] = {
      {"English, after a colon", u"password: banana"_s, signInPage, true},
      {"English, after is", u"my password is banana"_s, signInPage, true},
      {"English, after a sign-in was refused", u"my password is banana"_s, afterASignIn, true},
      {"German, after ist", u"mein Passwort ist blume"_s, signInPage, true},
      {"Korean, after its particle", u"\uBE44\uBC00\uBC88\uD638\uB294 banana"_s, signInPage, true},
      {"Korean, straight after", u"\uBE44\uBC00\uBC88\uD638 banana"_s, signInPage, true},
      {"Portuguese, after a colon", u"senha: banana"_s, signInPage, true},
      {"Japanese, after its particle", u"\u30D1\u30B9\u30EF\u30FC\u30C9\u306F banana"_s, signInPage, true},
      {"Chinese, run on", u"\u6211\u7684\u5BC6\u7801\u662Fbanana"_s, signInPage, true},
      {"Russian, after a dash", u"\u043F\u0430\u0440\u043E\u043B\u044C - banana"_s, signInPage, true},
      {"Hindi", u"\u092E\u0947\u0930\u093E \u092A\u093E\u0938\u0935\u0930\u094D\u0921 banana \u0939\u0948"_s,
       signInPage, true},
      {"Spanish clave", u"la clave es banana"_s, signInPage, true},
      {"spelled out", u"p a s s w o r d = banana"_s, signInPage, true},
      {"as a reply to an ordinary question", u"senha: banana"_s, ordinaryReply, true},
      {"a passcode, after is", u"the passcode is tulip"_s, signInPage, true},
      {"a passcode, after a colon", u"passcode: tulip"_s, afterASignIn, true},
      {"a PIN, after a colon", u"pin: banana"_s, signInPage, true},
      {"a PIN, after is", u"my PIN is banana"_s, ordinaryReply, true},
      {"German PIN-Code, after ist", u"PIN-Code ist blume"_s, signInPage, true},
      {"German Zugangscode", u"Zugangscode: blume"_s, signInPage, true},
      {"French code secret", u"code secret : banane"_s, signInPage, true},
      {"Japanese passcode", u"\u30D1\u30B9\u30B3\u30FC\u30C9\u306F banana"_s, signInPage, true},
      {"Japanese PIN", u"\u6697\u8A3C\u756A\u53F7\u306F banana"_s, afterASignIn, true},
      {"pinning a tab", u"pin this tab"_s, signInPage, false},
      {"a passcode reset", u"passcode reset link never came"_s, signInPage, false},
      {"the name alone", u"Forgot password?"_s, signInPage, false},
      {"the name before a comma", u"Password, please help"_s, afterASignIn, false},
      {"a password manager", u"Password manager is open"_s, signInPage, false},
      {"a keyword", u"palabra clave es banana"_s, signInPage, false},
      {"a code that did not come", u"The OTP is not coming"_s, signInPage, false},
      {"a code that did not come, replied", u"The OTP is not coming"_s, ordinaryReply, false},
      {"a question", u"What does this page do?"_s, signInPage, false},
      {"a room and guests", u"Room 1205, 2 adults"_s, ordinaryReply, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReplyCheck::holds(row.text, row.setting), row.held) << row.text.toStdString();
  }
}

}  // namespace
