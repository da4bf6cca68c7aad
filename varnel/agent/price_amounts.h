#pragma once

#include <QString>

#include <vector>

namespace varnel::agent {

// An amount a request names that may be the price it asks about.
struct PriceAmount {
  // As plain decimal text in ASCII digits ("1499", "15.99", "19.99" for "19,99"); empty where the
  // writing leaves it unclear ("1.499" or "1 499" without a decimal comma or the euro sign).
  QString number;
  // Followed by a multiplier ("1.5k", "2 lakh", "1 crore"), which is not read: the number alone is not
  // the amount meant.
  bool scaled = false;
  // Governed by a word that compares a price with it ("below 500", "drops to 500", "500 se kam",
  // "500 से कम", "500 or less").
  bool compared = false;
  // A change rather than an amount: a percentage ("10%", "15 percent") or a drop "by ₹500".
  bool change = false;
  // "INR", "USD", "EUR" or "GBP" when a sign or word beside the number names it ("₹500", "1499rs",
  // "500 रुपये"); empty otherwise.
  QString currency;
};

// The amounts of a request (addresses already taken out) that may be a price, in English, Hinglish and
// Hindi, with digits of any script read as their values. A number that tells a time is none of them,
// whether a stretch of time ("in 2 h", "in 3d", "30 mins", "2 ghante", "3 दिन"), a time of day ("5:30",
// "10 a.m.", "5 o'clock", "5 baje", "6 baj ke 30 minute", "6 बजकर", "at 5", "at 5.30", "by 9", "before 6",
// "around 7", "after 6", "till 9", "half past 5", "quarter to 6", "half nine", "at 10 past 5", "by 20 to
// 6", "5ish", "morning 9", "at 1730", "at ten past 5"; minutes joined to an hour by "past" or "to" tell a
// time only where they stand as one, after a word that leads a time or as a clause of their own, as
// "sizes five to seven" does not), or a date ("25 december", "dec 25", "25/12", "the 25th", "on 25").
// An amount of a measure ("500 ml", "2 kg", "15 inch") is none either. "at 15" after a verb a price takes
// ("the price is at 15", "is back at 15", "settles at 15", "priced at 15") is read as a price, as is "at 12
// rs"; "around ₹500" is an amount, and "by ₹500" a change.
std::vector<PriceAmount> priceAmounts(const QString& text);

// Whether the request names a time: any of the times above that no amount is, a day or a part of one
// ("tomorrow", "tonight", "friday", "kal", but not "every morning" nor the "weekend" of "the weekend
// bag"), or a time in words ("in two hours",
// "at ten", "ten past five").
bool namesATime(const QString& text);

}  // namespace varnel::agent
