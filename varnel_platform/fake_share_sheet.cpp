/*
 * Keeps each text with its subject in call order, then returns the preset answer.
 */
#include "varnel_platform/fake_share_sheet.h"

namespace varnel::platform {

QCoro::Task<bool> FakeShareSheet::shareText(QString text, QString subject) {
  shared_.append({std::move(text), std::move(subject)});
  co_return answer_;
}

}  // namespace varnel::platform
