#pragma once

#include "foundation/regex.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

// How receipt pages are read: labelled values, total candidates and dates.
namespace varnel::services::productivity {

// A label and its compiled "label: value" pattern.
struct LabelPattern {
  QString label;
  foundation::Regex pattern;
};

// One possible receipt total.
struct LabelledAmount {
  // The line that held it, or the label line and the amount line joined by a space.
  QString line;
  // The part that holds the amount.
  QString amountText;
  // The weight of the label: more specific labels weigh more.
  int weight = 0;
};

// What a label reads, which tells how its value shows inside a line.
enum class LabelKind { amount, date, name, reference };

// A label, lower case, and what it reads.
struct ReceiptLabel {
  QString text;
  LabelKind kind;
};

// The labels of the total table, in table order.
QList<ReceiptLabel> totalLabels();

// The lines, each cut before every one of the labels that stands inside it. A page's text often comes
// as one line joined with spaces ("Merchant: Corner Cafe Date: 2026-12-10 Total: $5.75"); each label
// then starts a part of its own, and its value runs up to the next label. A label counts as a whole word
// in any letter case, the longest that fits first, so "Due Date" is found whole and hides its "Date". At
// the start of a line the label alone counts; inside a line it needs a ":" after it, or what starts its
// kind of value: "=" or spaces and an amount after an amount label ("Total $5.75"), spaces and a date
// after a date label ("Date December 10, 2026"), "#" or spaces and a digit after a reference label. A
// word that only happens to be a label ("the store", "Store #1234", "total items") is none. Parts are
// trimmed; empty ones are dropped.
QStringList labelledParts(const QStringList& lines, const QList<ReceiptLabel>& labels);

// The amount a value starts with, up to its currency code or sign after it ("$5.75" of "$5.75 Visa
// ****4242", "105.00 USD" of "105.00 USD Thank you"); the value itself when it starts with none.
QString leadingAmount(const QString& value);

// The text before its first amount with a currency sign or with cents, trimmed: a merchant's name where
// the items bought follow it on the same line ("Corner Cafe" of "Corner Cafe $4.50 Cookie $1.25").
QString textBeforeAmount(const QString& text);

// The patterns of the labels, in the given order.
QList<LabelPattern> labelPatterns(std::initializer_list<const char*> labels);

// The first non-blank value, trimmed, that follows a label (tried in order) at the start of a line,
// after a colon, a number sign or spaces.
std::optional<QString> labelValue(const QStringList& lines, const QList<LabelPattern>& labels);

// Every line that starts with a total label followed by something that looks like an amount, or is a
// total label alone followed by such a line; at most one candidate per line, with the first label
// that fits. The candidate's amount is the one its value starts with.
QList<LabelledAmount> totalCandidates(const QStringList& lines);

// The receipt date as YYYY-MM-DD. A date that could be read two ways, or not at all, gives nothing and
// a note saying why.
std::optional<QString> parseDate(const QString& value, QStringList& notes);
// YYYY-MM-DD of a real calendar date from 1900 to 2200, else nothing and a note.
std::optional<QString> validDate(int year, int month, int day, QStringList& notes);

}  // namespace varnel::services::productivity
