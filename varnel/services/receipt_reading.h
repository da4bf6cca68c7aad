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
  // Whether the expense takes its value. A label it does not take ("sub total", "due date") still ends the
  // value before it, and keeps the label it ends with ("total", "date") from being found inside it.
  bool read = true;
};

// The labels of the total table, in table order.
QList<ReceiptLabel> totalLabels();

// A receipt page's text as its labels read it: the parts they start, and a review note on every part
// that holds what looks like a label but is not clearly one.
struct ReceiptText {
  QStringList parts;
  QStringList notes;
};

// The page's lines as receipt parts. A label counts where it starts a line; a line that is a name, date
// or reference label alone takes the next line as its value ("Merchant:" over "Corner Cafe") when that
// line reads as one and starts no label. A page whose text is one line is read as a chain from its
// start: a label counts only right where the value of the label before it ends, which is after the first
// amount of an amount label, the first date of a date label and the first word of a reference label; a
// name has no end of its own and runs up to the next label that starts with a capital letter and can be
// told from the name's words ("Merchant: Corner Cafe Date: 2026-12-10 Total: $5.75"). A label word
// anywhere else inside a line, followed by what starts a label's value (a ":", or an amount after an
// amount label), is not clearly a label: it starts nothing, and the part that holds it gets a note on each
// such word. A label counts as a whole word in any letter case,
// the longest that fits first, so "Due Date" is found whole and hides its "Date". Parts are trimmed; empty
// ones are dropped.
ReceiptText receiptText(const QStringList& lines, const QList<ReceiptLabel>& labels);

// Whether a label the expense reads stands in the text as a word of its own followed by what starts its
// value: a value that holds one ("Corner Cafe Pickup date: 2026-12-20", "Total 24 Fitness") does not show
// where it ends.
bool holdsUnclearLabel(const QString& text, const QList<ReceiptLabel>& labels);

// The amount a value starts with, up to its currency code or sign after it ("$5.75" of "$5.75 Visa
// ****4242", "105.00 USD" of "105.00 USD Thank you"); the value itself when it starts with none.
QString leadingAmount(const QString& value);

// Whether the text holds an amount with a currency sign or with cents: a merchant's name followed by the
// items bought ("Corner Cafe Latte $4.50 Cookie $1.25") does not show where the name ends.
bool holdsAmount(const QString& text);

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
