#pragma once

#include <QString>

namespace varnel::security {

// Whether a reply to the agent is shaped like a secret, whatever question it answers and in whatever
// language it is written: three or more digits of any script or Chinese numerals, touching or apart by one
// space, dash, dot, comma, slash or middle dot each ("482913", "Q7XK2", "四八二九一三", "123-45-6789",
// "4,8,2,9,1,3", "48.29.13"), numbers spelled out in words, three or more in a row ("four eight two nine
// one three", "forty-eight twenty-nine thirteen"), a word of four or more characters mixing letters and
// digits, or of six or more mixing letters and signs ("WH-1000XM5", "correct!horse"), four or more single
// characters of any kind spaced out ("p a s s 1 2", "四 八 二 九"), words and numbers taking turns ("Hunter
// 3 SECRET 88"), or a wallet's recovery phrase (a reply of exactly 12 or 24 plain words, or 12 or more
// words of the recovery word list in a row, however joined). Web and mail addresses, times, ordinals and
// measures ("10:30am", "21st", "32GB"), one or two digits on their own and plain sentences are no secret.
//
// A postcode, a budget, a year or a model number has the same shape as a code: the shape only tells when
// to ask the user what the reply is before it leaves. It never changes the reply.
class SecretShapes {
 public:
  static bool found(const QString& reply);
  // The text with the decimal digits of every script (Arabic-Indic, Devanagari, full-width) written as
  // ASCII ones, so that a card number or a code reads the same whatever digits it is written in.
  static QString withAsciiDigits(const QString& text);
};

}  // namespace varnel::security
