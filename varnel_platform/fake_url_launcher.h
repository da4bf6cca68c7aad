#pragma once

#include "varnel_platform/url_launcher.h"

#include <QList>

namespace varnel::platform {

// Records every URL it is given and answers with a fixed result.
class FakeUrlLauncher final : public UrlLauncher {
 public:
  explicit FakeUrlLauncher(bool answer = true) : answer_(answer) {}

  QCoro::Task<bool> openUrl(QUrl url) override;

  void setAnswer(bool answer) { answer_ = answer; }
  const QList<QUrl>& opened() const { return opened_; }

 private:
  bool answer_;
  QList<QUrl> opened_;
};

}  // namespace varnel::platform
