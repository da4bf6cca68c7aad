#pragma once

#include <QSet>
#include <QString>

namespace varnel::security {

// The words with which a reply names one of its numbers as an ordinary quantity rather than a code, in
// every language the question check knows and in Hinglish: what the number is, said before it ("Room
// 1205", "Flight BA2490", "Zimmer 12", "कमरा 1205"), and what it counts or measures, said after it ("1500
// euros", "4 adults", "500 रुपये", "250 Kilogramm"), or a currency's sign or code on either side ("€1500",
// "EUR 1500"). ICU gives the currencies, units and months of each language; what a number labels or counts
// in a booking or an order (a room, a floor, a flight, an order, a phone, a year, a date, a time; adults,
// children, people, guests, nights) has a list of its own. A phone names only a number shaped like a
// phone's, so its words are told apart.
//
// Words are compared in one case; a unit's short form, a currency's code and a sign made of letters are
// compared as written, so "try" or "all" never stand for the Turkish lira or the Albanian lek, nor "To"
// (a French terabyte) for the English "to".
class QuantityWords {
 public:
  static const QuantityWords& instance();

  // Whether the word, standing right before a number, says what the number is. A word of four letters or
  // more also names it with an ending of up to three letters ("rooms", "заказа", "pokoju").
  bool labels(const QString& word) const;
  // Whether the word, standing right before a number, says it is a phone's: "Phone", "Handy", "फ़ोन".
  bool labelsPhone(const QString& word) const;
  // Whether the word stands between a label and its number: "Room no. 1205", "Flight number BA2490".
  bool joinsLabel(const QString& word) const;
  // Whether the word, standing right after a number, says what it counts or measures: a unit, a currency,
  // people or nights ("euros", "kg", "adults", "泊").
  bool measures(const QString& word) const;
  // Whether the word is a currency's sign or code, which names a number on either side: "€", "₹", "EUR",
  // "Rs", "zł".
  bool isCurrency(const QString& word) const;

 private:
  QuantityWords();
  void addUnits();
  void addCurrencies();
  void addMonths();

  QSet<QString> labels_;
  QSet<QString> phoneLabels_;
  QSet<QString> joiners_;
  QSet<QString> measures_;
  // Compared as written: a unit's short form ("GB", "mL", "To"), a currency's code or sign.
  QSet<QString> shortUnits_;
  QSet<QString> currencies_;
};

}  // namespace varnel::security
