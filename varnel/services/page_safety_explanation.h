#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace varnel::services {

// One observable risk signal of a page or link.
struct PageSafetySignal {
  // The value that raised it: a host, a scheme and a colon, or a label naming the form.
  QString observed{};
  // A fixed sentence saying why it deserves attention.
  QString explanation{};
};

// What the page check found, with what it could not look at.
struct PageSafetyExplanation {
  // The page URL as resolved, or the raw URL when it does not resolve.
  QString observedUrl{};
  // In the order the checks found them. (Qt's moc reserves the word "signals".)
  QList<PageSafetySignal> riskSignals{};
  // What the check did not do; the same two sentences every time.
  QStringList limitations{};

  // One sentence: how many signals, and that neither outcome proves anything.
  QString summary() const;
  // The report, every page value escaped.
  QString toMarkdown() const;
};

}  // namespace varnel::services
