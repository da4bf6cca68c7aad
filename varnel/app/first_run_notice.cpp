/*
 * Builds the FirstRunNotice behind its provider; it holds no sentence until leave() is called.
 */
#include "varnel/app/first_run_notice.h"

namespace varnel::app {

const foundation::Provider<std::shared_ptr<FirstRunNotice>> firstRunNoticeProvider(
    QStringLiteral("firstRunNoticeProvider"),
    [](foundation::Ref&) { return std::make_shared<FirstRunNotice>(); });

}  // namespace varnel::app
