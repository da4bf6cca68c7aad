/*
 * Runs replies through SecretShapes and checks two separate answers: whether the reply looks as if
 * it holds a secret, and what text a code field would take from it. "Room 1205" yields 1205
 * without counting as a secret, while "correct!horse" counts as one and yields nothing. The second
 * test passes an extra true, which takes away the excuse that words such as room or rupees give a
 * number, and checks that replies without a secret's shape still pass as ordinary.
 */
#include "varnel/security/secret_shapes.h"

#include "print_qstring.h"

#include <gtest/gtest.h>

namespace {

using varnel::security::SecretShapes;
using namespace Qt::StringLiterals;

// Replies as people write a code, a password or an ordinary answer, in the languages the question check
// knows: whether each holds a run shaped like a secret that its own words do not name as an ordinary
// quantity, and the code a field for one would take from it.
TEST(SecretShapesTest, TellsARepliesShapeAndTheCodeItHolds) {
  // Digits are joined in the order written, whatever script, word or separator carries them:
  // "cuarenta y ocho veintinueve trece" is 48, 29 and 13 and gives 482913, and two characters that
  // each stand for ten give 1010. A small number may be left out or joined on: "Planta 3,
  // habitación 1205" gives 1205, yet "Room 1205, 2 adults" gives 12052 and "Door code for room 12:
  // 4829" gives 124829.
  const struct {
    // Says what the row is there to show. It is printed with a failure, which matters because many
    // replies are written as escapes and are hard to tell apart by eye.
    const char* trick;
    // Held as UTF-16, so a character above U+FFFF takes two units: the row of mathematical digits
    // has three digits in six QChars. In the keycap row U+FE0F and U+20E3 follow each digit, and
    // neither may break the run or end up in the code.
    QString reply;
    // The answer from the reply's own words alone. A word for an ordinary quantity excuses the
    // number, as in "Order #48291", unless the reply also speaks of a secret, as in "Code for the
    // order: 482913". A phone's name asks for more: "mobile 482913" is still shaped, while "mobile
    // 98765 43210" with its ten digits and "Handy +49 1234" with its plus sign are not.
    bool shaped;
    // The code typed into a field for one; empty where the reply holds none.
    QString code;
  } rows[] = {
      {"a code", u"482913"_s, true, u"482913"_s},
      {"a code in a sentence", u"It is 482913 I think"_s, true, u"482913"_s},
      {"pairs apart by a comma and a space", u"48, 29, 13"_s, true, u"482913"_s},
      {"pairs apart by spaced dashes", u"48 - 29 - 13"_s, true, u"482913"_s},
      {"digits apart by two spaces", u"7  3  7"_s, true, u"737"_s},
      {"pairs apart by bars", u"48|29|13"_s, true, u"482913"_s},
      {"pairs apart by plus signs", u"48+29+13"_s, true, u"482913"_s},
      {"pairs apart by tildes", u"48~29~13"_s, true, u"482913"_s},
      {"pairs apart by equals signs", u"48=29=13"_s, true, u"482913"_s},
      {"pairs apart by arrows", u"48\u219229\u219213"_s, true, u"482913"_s},
      {"pairs apart by carets", u"48^29^13"_s, true, u"482913"_s},
      {"pairs apart by spaced greater-than signs", u"48 > 29 > 13"_s, true, u"482913"_s},
      {"digits apart by dots and spaces", u"4. 8. 2."_s, true, u"482"_s},
      {"circled digits", u"\u2463\u2467\u2461\u2468\u2460\u2462"_s, true, u"482913"_s},
      {"negative circled digits", u"\u2777\u277C\u2776"_s, true, u"271"_s},
      {"superscript digits", u"code \u2074\u2078\u00B2\u2079\u00B9\u00B3"_s, true, u"482913"_s},
      {"subscript digits", u"\u2084\u2088\u2082"_s, true, u"482"_s},
      {"mathematical digits", u"\U0001D7D2\U0001D7D6\U0001D7D0"_s, true, u"482"_s},
      {"full-width digits", u"\uFF14\uFF18\uFF12\uFF19\uFF11\uFF13"_s, true, u"482913"_s},
      {"keycap digits", u"4\uFE0F\u20E38\uFE0F\u20E32\uFE0F\u20E3"_s, true, u"482"_s},
      {"digits apart by invisible spaces", u"4\u200B8\u200B2\u200B9"_s, true, u"4829"_s},
      {"a number as one character", u"\u2469\u2469"_s, true, u"1010"_s},
      {"Devanagari digits", u"\u0915\u094B\u0921 \u096A\u096E\u0968\u096F\u0967\u0969"_s, true, u"482913"_s},
      {"Chinese numerals", u"\u56DB\u516B\u4E8C\u4E5D\u4E00\u4E09"_s, true, u"482913"_s},
      {"Hinglish digits", u"saat teen saat"_s, true, u"737"_s},
      {"Hinglish digits in a sentence", u"code hai char aath do nau ek teen"_s, true, u"482913"_s},
      {"Hindi digits in words", u"\u0938\u093E\u0924 \u0924\u0940\u0928 \u0938\u093E\u0924"_s, true,
       u"737"_s},
      {"English digits in words", u"four eight two nine one three"_s, true, u"482913"_s},
      {"English pairs in words", u"forty-eight twenty-nine thirteen"_s, true, u"482913"_s},
      {"German pairs in words", u"achtundvierzig neunundzwanzig dreizehn"_s, true, u"482913"_s},
      {"Spanish pairs in words", u"cuarenta y ocho veintinueve trece"_s, true, u"482913"_s},
      {"French digits in words", u"quatre, huit, deux, neuf"_s, true, u"4829"_s},
      {"Polish digits without accents", u"cztery osiem dwa dziewiec jeden trzy"_s, true, u"482913"_s},
      {"Turkish digits in words", u"d\u00F6rt sekiz iki"_s, true, u"482"_s},
      {"Indonesian digits in words", u"empat delapan dua"_s, true, u"482"_s},
      {"Swahili digits in words", u"nne nane mbili"_s, true, u"482"_s},
      {"Vietnamese digits in words", u"b\u1ED1n t\u00E1m hai"_s, true, u"482"_s},
      {"Russian digits in words",
       u"\u0447\u0435\u0442\u044B\u0440\u0435 \u0432\u043E\u0441\u0435\u043C\u044C \u0434\u0432\u0430"_s,
       true, u"482"_s},
      {"Greek digits in words",
       u"\u03C4\u03AD\u03C3\u03C3\u03B5\u03C1\u03B1 \u03bf\u03ba\u03c4\u03ce "
       u"\u03b4\u03cd\u03bf"_s,
       true, u"482"_s},
      {"Korean digits written together", u"\uC0AC\uD314\uC774"_s, true, u"482"_s},
      {"Thai digits written together", u"\u0E2A\u0E35\u0E48\u0E41\u0E1B\u0E14\u0E2A\u0E2D\u0E07"_s, true,
       u"482"_s},
      {"Japanese digits in kana", u"\u306A\u306A\u3055\u3093\u306A\u306A"_s, true, u"737"_s},
      {"Japanese digits in katakana", u"\u30CA\u30CA \u30B5\u30F3 \u30CA\u30CA"_s, true, u"737"_s},
      {"Roman numerals", u"VII III VII"_s, true, u"737"_s},
      {"Roman numerals as characters of their own", u"\u2166 \u2162 \u2166"_s, true, u"737"_s},
      {"Roman numerals apart by dashes", u"IV-VIII-II"_s, true, u"482"_s},
      {"Roman numeral characters written together", u"\u2163\u2167\u2161\u2168"_s, true, u"4829"_s},
      {"small Roman numeral characters", u"\u2170\u2171\u2172\u2173"_s, true, u"1234"_s},
      {"Han accounting numerals", u"\u58F1\u5F10\u53C2\u56DB"_s, true, u"1234"_s},
      {"Chinese numerals with the round zero", u"\u4E8C\u3007\u4E5D\u4E03"_s, true, u"2097"_s},
      {"a code of letters and digits", u"Da stand Q7XK2"_s, true, u"Q7XK2"_s},
      {"a password", u"Hunter3-SECRET-88"_s, true, u"Hunter3-SECRET-88"_s},
      {"letters and signs", u"correct!horse"_s, true, QString()},
      {"letters with a dot between", u"Sommer.wind"_s, true, QString()},
      {"letters spaced out", u"p a s s 1 2"_s, true, QString()},
      {"words and numbers taking turns", u"Hunter 3 SECRET 88"_s, true, QString()},
      {"a code after a postal PIN's name", u"PIN: 560001"_s, true, u"560001"_s},
      {"a code before a word that is also a unit", u"It is 482913 in the SMS"_s, true, u"482913"_s},
      {"a code after a word that names none", u"The code is 482913 for the door"_s, true, u"482913"_s},
      {"a year without its name", u"Born in 1987"_s, true, u"1987"_s},
      {"a room number", u"Room 1205"_s, false, u"1205"_s},
      {"a room number with its number sign", u"room no. 1205"_s, false, u"1205"_s},
      {"an order number", u"Order #48291"_s, false, u"48291"_s},
      {"a phone number", u"Phone: +91 98765 43210"_s, false, u"919876543210"_s},
      {"a flight and a time", u"Flight BA2490 lands at 10:30"_s, false, u"2490"_s},
      {"a budget", u"We are 4 adults, budget 1500 euros"_s, false, u"1500"_s},
      {"a price in rupees", u"Under 500 rupees"_s, false, u"500"_s},
      {"a price in rupees in Hindi", u"Under 500 \u0930\u0941\u092A\u092F\u0947"_s, false, u"500"_s},
      {"a price after the sign", u"\u20AC1500 at most"_s, false, u"1500"_s},
      {"a price after the code", u"EUR 1500"_s, false, u"1500"_s},
      {"a price after Rs", u"Rs. 1500"_s, false, u"1500"_s},
      {"a volume", u"500 ml"_s, false, u"500"_s},
      {"a volume written onto the number", u"500ml please"_s, false, u"500"_s},
      {"a weight in German", u"Etwa 250 Kilogramm"_s, false, u"250"_s},
      {"a year", u"Year 2024"_s, false, u"2024"_s},
      {"a month and a year", u"Since May 2024"_s, false, u"2024"_s},
      {"a room in German", u"Zimmer 1205"_s, false, u"1205"_s},
      {"a floor and a room in Spanish", u"Planta 3, habitaci\u00F3n 1205"_s, false, u"1205"_s},
      {"an order in Russian", u"\u0437\u0430\u043A\u0430\u0437 48291"_s, false, u"48291"_s},
      {"a room in Hindi", u"\u0915\u092E\u0930\u093E 1205"_s, false, u"1205"_s},
      {"a room in Chinese", u"\u8BF7\u5230\u623F\u95F41205"_s, false, u"1205"_s},
      {"a room in Japanese", u"1205\u53F7\u5BA4\u3067\u3059"_s, false, u"1205"_s},
      {"guests in French", u"3 adultes et 2 enfants, 1200 euros"_s, false, u"1200"_s},
      {"a time of day", u"At 10:30am"_s, false, QString()},
      {"times of day", u"Between 9:15 and 10:45"_s, false, QString()},
      {"a room and a floor", u"room 12, floor 3"_s, false, QString()},
      {"two small numbers", u"2 adults"_s, false, QString()},
      {"a number in words", u"Twenty-two, please"_s, false, QString()},
      {"words of several languages that are numbers", u"Put the hat on to go"_s, false, QString()},
      {"Hinglish words that are numbers", u"Mujhe do din chahiye"_s, false, QString()},
      {"a capital I and a Roman numeral", u"I came at VI"_s, false, QString()},
      {"a chapter's Roman numeral character", u"Chapter \u2163"_s, false, QString()},
      {"Chinese numerals of a number's places", u"\u4E09\u5343\u4E07"_s, false, QString()},
      {"a Chinese word with a numeral", u"\u5343\u4E07\u522B\u5FD8\u4E86"_s, false, QString()},
      {"a sentence naming a code without one", u"The OTP is not coming"_s, false, QString()},
      {"a Hinglish sentence naming a code without one", u"otp hai nahi aaya"_s, false, QString()},
      {"words joined by a hyphen or an apostrophe", u"Don't use my e-mail or Sommer-wind"_s, false,
       QString()},
      {"a plain answer", u"The black one"_s, false, QString()},
      {"a plain Hindi answer", u"\u0915\u093E\u0932\u093E \u0935\u093E\u0932\u093E"_s, false, QString()},
      // A phone's name names only a number shaped like a phone's; a sign inside a word names nothing; no
      // word names a run beside words that speak of a secret, in any language.
      {"a code beside a phone's name", u"Got it on my phone: 482913"_s, true, u"482913"_s},
      {"a code after a mobile's name", u"mobile 482913"_s, true, u"482913"_s},
      {"a code after a German phone's name", u"Aufs Handy: 482913"_s, true, u"482913"_s},
      {"a code after a Hindi phone's name", u"\u092B\u093C\u094B\u0928: 482913"_s, true, u"482913"_s},
      {"a phone number after a mobile's name", u"mobile 98765 43210"_s, false, u"9876543210"_s},
      {"a short phone number after a plus", u"Handy +49 1234"_s, false, u"491234"_s},
      {"an OTP beside a mobile", u"OTP on my mobile: 482913"_s, true, u"482913"_s},
      {"an SMS beside a mobile", u"SMS to my mobile: 482913"_s, true, u"482913"_s},
      {"a code beside a phone", u"Code from my phone: 482913"_s, true, u"482913"_s},
      {"a code named in Portuguese beside a phone", u"c\u00F3digo no celular: 482913"_s, true, u"482913"_s},
      {"a code beside an order", u"Code for the order: 482913"_s, true, u"482913"_s},
      {"a door code beside a room", u"Door code for room 12: 4829"_s, true, u"124829"_s},
      {"a currency sign inside a word", u"Mumbai$2024"_s, true, u"Mumbai$2024"_s},
      {"a currency sign before the whole run", u"$2024 at most"_s, false, u"2024"_s},
      {"a Korean password's name ending as a count", u"\uBE44\uBC00\uBC88\uD638: hunter22"_s, true,
       u"hunter22"_s},
      {"a Korean verification number's name", u"\uC778\uC99D\uBC88\uD638 482913"_s, true, u"482913"_s},
      {"a Japanese PIN's name ending as a count", u"\u6697\u8A3C\u756A\u53F7 4829"_s, true, u"4829"_s},
      {"a Japanese verification number's name", u"\u8A8D\u8A3C\u756A\u53F7: 482913"_s, true, u"482913"_s},
      {"a promo code with a number", u"Promo code SAVE 2024"_s, true, u"2024"_s},
      {"a room and guests", u"Room 1205, 2 adults"_s, false, u"12052"_s},
  };
  // The checks inside are EXPECTs, so a wrong row is reported and the loop goes on; one run shows
  // every row that a change has broken.
  for (const auto& row : rows) {
    // Lives until the end of the iteration, so it labels failures of both checks below with this
    // row and no other.
    SCOPED_TRACE(row.trick);
    // Called without the second argument, so a word like "Zimmer" or "euros" may still excuse the
    // number. Both directions matter: a missed code passes as an ordinary reply, and a false alarm
    // treats a plain budget as a secret.
    EXPECT_EQ(SecretShapes::found(row.reply), row.shaped) << row.reply.toStdString();
    // An absent code and an empty one both come out as an empty QString, so the table can write
    // QString() for "no code" and this check does not tell the two apart. A run that mixes letters
    // and digits keeps its signs, as in Hunter3-SECRET-88, whereas a run of digits loses its
    // separators, so 48|29|13 becomes 482913.
    EXPECT_EQ(SecretShapes::codeIn(row.reply).value_or(QString()), row.code) << row.reply.toStdString();
  }
}

// While the question or the page speaks of a secret, no word of the reply names a run as an ordinary
// quantity: the user says what it is.
TEST(SecretShapesTest, NoWordNamesARunWhileTheQuestionOrThePageSpeaksOfASecret) {
  // Each reply has a number that a word of its own explains: a room, an order, a price, a phone,
  // and a room in Chinese with no space before the digits. They run from the three digits of 500
  // to the twelve of the phone number.
  for (const QString& reply : {u"Room 1205"_s, u"Order 48291355 never arrived"_s, u"Under 500 rupees"_s,
                               u"Phone: +91 98765 43210"_s, u"\u623F\u95F41205"_s}) {
    // Shows first that the word does its work without the flag. If this failed, the next check
    // could pass for the wrong reason, as the reply would count as a secret with or without it.
    EXPECT_FALSE(SecretShapes::found(reply)) << reply.toStdString();
    // The same text now counts, because true stands for a question or page that already speaks of
    // a secret. In "Under 500 rupees" the word rupees stops mattering and the bare 500 is enough.
    EXPECT_TRUE(SecretShapes::found(reply, true)) << reply.toStdString();
  }
  // The flag lifts the excuse of a naming word but does not invent a shape. A lone digit, a time
  // of day and a reply without digits stay ordinary, so "2 adults" can be answered even while the
  // page speaks of a secret.
  for (const QString& reply : {u"2 adults"_s, u"At 10:30am"_s, u"The black one"_s})
    EXPECT_FALSE(SecretShapes::found(reply, true)) << reply.toStdString();
}

}  // namespace
