/*
 * Defines the provider whose factory makes a SystemShareSheet, handed out as a shared ShareSheet
 * so that users see only the interface.
 */
#include "varnel_platform/share_sheet.h"

#include "varnel_platform/system_share_sheet.h"

namespace varnel::platform {

const foundation::Provider<std::shared_ptr<ShareSheet>> shareSheetProvider(
    QStringLiteral("shareSheetProvider"),
    [](foundation::Ref&) -> std::shared_ptr<ShareSheet> { return std::make_shared<SystemShareSheet>(); });

}  // namespace varnel::platform
