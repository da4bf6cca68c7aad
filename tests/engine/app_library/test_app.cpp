#include "engine/app_entry.h"
#include "engine/encodable_value.h"
#include "engine/method_channel.h"

// A minimal app: it fails when asked to, answers "describe" on "test/app" with what it was given, and
// tells the host it started.
extern "C" int varnel_app_main(engine::EngineContext* context) {
  if (context->arguments().contains(QStringLiteral("--fail"))) {
    return 3;
  }
  engine::EncodableList arguments;
  for (const QString& argument : context->arguments()) {
    arguments.emplace_back(argument);
  }
  const engine::EncodableMap description{{"arguments", arguments},
                                         {"dataFolder", context->dataFolder()},
                                         {"hasView", context->view() != nullptr}};
  engine::MethodChannel(QStringLiteral("test/app"), context->messenger())
      .setMethodCallHandler(
          [description](const engine::MethodCall& call, const engine::MethodResult& result) {
            if (call.method == QLatin1String("describe")) {
              result.success(description);
            } else {
              result.notImplemented();
            }
          });
  engine::MethodChannel(QStringLiteral("test/host"), context->messenger())
      .invokeMethod(QStringLiteral("started"), {}, {});
  return 0;
}
