#pragma once

#include "engine/engine_context.h"

// The entry point of the app library (data/app.so). The engine calls it once, on the UI thread, after
// the host has had the chance to install its channel handlers. It starts the app (its asynchronous work
// goes on in the event loop afterwards) and returns 0 when the app started, anything else when it could
// not. It must not let an exception escape: the caller is not app code.
extern "C" int varnel_app_main(engine::EngineContext* context);

namespace engine {

using AppEntry = int (*)(EngineContext* context);
inline constexpr char kAppEntryName[] = "varnel_app_main";

}  // namespace engine
