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

// The labels of the total table, in table order.
QStringList totalLabels();

// The lines, each cut before every one of the labels that stands inside it: as a whole word, followed by
// ":", "#" or "=", or by spaces and a number or an amount ("Total $5.75", "Date 2026-12-10"). A page's
// text often comes as one line joined with spaces ("Merchant: Corner Cafe Date: 2026-12-10 Total: $5.75");
// each label then starts a part of its own, and its value runs up to the next label. Parts are trimmed;
// empty ones are dropped.
QStringList labelledParts(const QStringList& lines, const QStringList& labels);

// The patterns of the labels, in the given order.
QList<LabelPattern> labelPatterns(std::initializer_list<const char*> labels);

// The first non-blank value, trimmed, that follows a label (tried in order) at the start of a line,
// after a colon, a number sign or spaces.
std::optional<QString> labelValue(const QStringList& lines, const QList<LabelPattern>& labels);

// Every line that starts with a total label followed by something that looks like an amount, or is a
// total label alone followed by such a line; at most one candidate per line, with the first label
// that fits.
QList<LabelledAmount> totalCandidates(const QStringList& lines);

// The receipt date as YYYY-MM-DD. A date that could be read two ways, or not at all, gives nothing and
// a note saying why.
std::optional<QString> parseDate(const QString& value, QStringList& notes);
// YYYY-MM-DD of a real calendar date from 1900 to 2200, else nothing and a note.
std::optional<QString> validDate(int year, int month, int day, QStringList& notes);

}  // namespace varnel::services::productivity
