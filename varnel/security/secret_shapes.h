#pragma once

#include <QString>

#include <optional>

namespace varnel::security {

// Whether a reply to the agent holds a run shaped like a code or a password, whatever question it answers
// and in whatever language it is written: three or more digits in all, where every character the Unicode
// data gives a numeric value counts with its value's digits (any script, full-width, circled, superscript,
// Roman numeral characters: "ⅣⅧⅡⅨ", "ⅰⅱⅲⅳ") and a Han numeral as the one digit it is worth ("四八二九一三",
// "壱弐参四"), as do Roman numerals in letters, touching or apart by any spaces and punctuation ("482913",
// "48, 29, 13", "48 - 29 - 13", "①②③", "VII III VII", "123-45-6789"), three or more numbers spelled out in a
// row in one of the languages the question check knows, in Hinglish or in Japanese kana ("four eight two",
// "forty-eight twenty-nine thirteen", "char aath do", "सात तीन सात", "ななさんなな"), a word of four or more
// characters mixing letters and digits, or of six or more mixing letters with any sign but a hyphen or an
// apostrophe between two letters
// ("WH-1000XM5", "correct!horse"), four or more single characters of any kind spaced out ("p a s s 1 2"),
// words and numbers taking turns ("Hunter 3 SECRET 88"), or a wallet's recovery phrase (a reply of exactly
// 12 or 24 plain words, or 12 or more words of the recovery word list in a row, however joined).
//
// A run the reply's own words name as an ordinary quantity is no secret: a currency or a unit beside the
// whole run, or a word saying what it is before it ("1500 euros", "Under 500 rupees", "4 adults", "Room
// 1205", "Flight BA2490", "room 12, floor 3", "कमरा 1205"; QuantityWords), a phone's name only before a
// number shaped like a phone's (seven digits or more, or after a "+"). A sign inside a word names nothing
// ("Mumbai$2024"), and nothing names a run while anything speaks of a secret: then the user, not a word,
// says what the run is. Web and mail addresses, times of day, ordinals and measures of one or two digits
// ("10:30am", "21st", "32GB"), one or two digits on their own and plain sentences are no secret either.
//
// The shape only tells when to ask the user what the reply is before it leaves; it never changes the
// reply.
class SecretShapes {
 public:
  // `secretSpoken`: the question or the page the reply answers speaks of a secret (names one, asks for
  // one, has a field for one); whether the reply does, it reads itself (SecretWords::speaksOf).
  static bool found(const QString& reply, bool secretSpoken = false);
  // The code a reply holds, as it is typed into a field for one: a word mixing letters and digits
  // ("Q7XK2"), else the longest run of digits without what stands between them ("482913" from "It is
  // 48 29 13 I think"), else numbers spelled out as digits ("737" from "saat teen saat"); none when the
  // reply holds none of them.
  static std::optional<QString> codeIn(const QString& reply);
  // The text with every form of a digit (any script, full-width, circled, superscript) and every number
  // written as one character ("⑩", "Ⅶ") written as ASCII digits, so that a card number or a code reads the
  // same whatever digits it is written in. Han numerals stay: they are letters of their words too.
  static QString withAsciiDigits(const QString& text);
};

}  // namespace varnel::security
