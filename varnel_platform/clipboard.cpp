/*
 * Defines the provider whose factory makes a SystemClipboard, handed out as a shared Clipboard so
 * that users see only the interface.
 */
#include "varnel_platform/clipboard.h"

#include "varnel_platform/system_clipboard.h"

namespace varnel::platform {

const foundation::Provider<std::shared_ptr<Clipboard>> clipboardProvider(
    QStringLiteral("clipboardProvider"),
    [](foundation::Ref&) -> std::shared_ptr<Clipboard> { return std::make_shared<SystemClipboard>(); });

}  // namespace varnel::platform
