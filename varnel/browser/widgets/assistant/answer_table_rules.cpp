/*
 * Chooses a table's layout from its measured columns, trying one-line widths first, then
 * scrolling, then sharing. Past both tests naturalSum > room >= leastSum holds, so `lacking` is
 * above zero when it divides.
 */
#include "varnel/browser/widgets/assistant/answer_table_rules.h"

#include <algorithm>

namespace varnel::browser {

AnswerTableLayout answerTableLayout(const QList<AnswerTableColumn>& columns, qreal available,
                                    qreal overhead) {
  const qreal room = available - overhead;
  QList<qreal> least;
  qreal naturalSum = 0;
  qreal leastSum = 0;
  for (const AnswerTableColumn& column : columns) {
    least.append(std::min({column.natural, column.longestWord, kLongestKeptWord}));
    naturalSum += column.natural;
    leastSum += least.last();
  }
  if (naturalSum <= room) return {AnswerTableLayout::Kind::content, {}};
  if (leastSum > room) return {AnswerTableLayout::Kind::scrolled, least};
  const qreal spare = room - leastSum;
  const qreal lacking = naturalSum - leastSum;
  QList<qreal> shares;
  for (qsizetype at = 0; at < columns.size(); ++at) {
    // With room 400, naturals 100 and 500 and leasts 50 and 150, spare is 200 and lacking 400:
    // widths 75 and 325, shares 18.75 and 81.25.
    const qreal width = least.at(at) + spare * (columns.at(at).natural - least.at(at)) / lacking;
    shares.append(100 * width / room);
  }
  return {AnswerTableLayout::Kind::shared, shares};
}

}  // namespace varnel::browser
