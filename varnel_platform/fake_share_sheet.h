#pragma once

#include "varnel_platform/share_sheet.h"

#include <QList>
#include <QPair>

namespace varnel::platform {

// Records every text and subject it is given and answers with a fixed result.
class FakeShareSheet final : public ShareSheet {
 public:
  explicit FakeShareSheet(bool answer = true) : answer_(answer) {}

  QCoro::Task<bool> shareText(QString text, QString subject) override;

  const QList<QPair<QString, QString>>& shared() const { return shared_; }

 private:
  bool answer_;
  QList<QPair<QString, QString>> shared_;
};

}  // namespace varnel::platform
