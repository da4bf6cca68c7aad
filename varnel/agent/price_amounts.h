#pragma once

#include <QString>

#include <vector>

namespace varnel::agent {

// An amount a request names that may be the price it asks about.
struct PriceAmount {
  // As written, with its grouping commas ("1,499", "15.99").
  QString number;
  // Followed by a multiplier ("1.5k", "2 lakh", "1 crore"), which is not read: the number alone is not
  // the amount meant.
  bool scaled = false;
};

// The amounts of a request (addresses already taken out) that may be a price, in English, Hinglish and
// Hindi: a number that tells a time is none of them, whether a stretch of time ("in 2 h", "30 mins",
// "2 ghante", "3 दिन"), a time of day ("5:30", "10 a.m.", "5 o'clock", "5 baje", "at 5", "at 5.30") or a
// date ("25 december", "dec 25", "25/12"). "at 15" after a verb a price takes ("the price is at 15") is
// read as a price, as is "at 12 rs".
std::vector<PriceAmount> priceAmounts(const QString& text);

}  // namespace varnel::agent
