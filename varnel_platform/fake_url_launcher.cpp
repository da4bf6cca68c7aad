/*
 * Records each URL in call order, then returns the preset answer.
 */
#include "varnel_platform/fake_url_launcher.h"

namespace varnel::platform {

QCoro::Task<bool> FakeUrlLauncher::openUrl(QUrl url) {
  opened_.append(url);
  co_return answer_;
}

}  // namespace varnel::platform
