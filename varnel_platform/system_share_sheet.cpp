/*
 * Answers false at once, leaving the text and subject unread.
 */
#include "varnel_platform/system_share_sheet.h"

namespace varnel::platform {

QCoro::Task<bool> SystemShareSheet::shareText(QString, QString) { co_return false; }

}  // namespace varnel::platform
