#include "engine/app_entry.h"
#include "engine/encodable_value.h"
#include "engine/method_channel.h"

#include <QFile>
#include <QTimer>

// A stand-in for data/app.so: it writes one line per event to the file named by VARNEL_TEST_RECORD
// ("args ...", "frame ...", "ready", "open URL"), answers "open" on the browser-links channel, switches
// the custom frame on, and declares itself ready at once or, with the argument --ready-after=MS, later.
namespace {

void record(const QString& line) {
  QFile file(qEnvironmentVariable("VARNEL_TEST_RECORD"));
  if (file.open(QIODevice::Append | QIODevice::Text)) {
    file.write((line + QLatin1Char('\n')).toUtf8());
  }
}

int readyDelay(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    if (argument.startsWith(QLatin1String("--ready-after="))) {
      return argument.mid(14).toInt();
    }
  }
  return 0;
}

}  // namespace

extern "C" int varnel_app_main(engine::EngineContext* context) {
  record(QStringLiteral("args ") + context->arguments().join(QLatin1Char(' ')));
  const engine::MethodChannel links(QStringLiteral("varnel/browser_links"), context->messenger());
  links.setMethodCallHandler([](const engine::MethodCall& call, engine::MethodResult result) {
    if (call.method == QLatin1String("open") && call.arguments.asString() != nullptr) {
      record(QStringLiteral("open ") + *call.arguments.asString());
      result.success();
    } else {
      result.notImplemented();
    }
  });
  const engine::MethodChannel frame(QStringLiteral("varnel/window_frame"), context->messenger());
  frame.invokeMethod(QStringLiteral("initialize"), {}, [](const engine::MethodReply& reply) {
    record(reply.kind == engine::MethodReply::Kind::Success ? QStringLiteral("frame on")
                                                            : QStringLiteral("frame unavailable"));
  });
  QTimer::singleShot(readyDelay(context->arguments()), context->view(), [links] {
    links.invokeMethod(QStringLiteral("setReady"), true, [](const engine::MethodReply& reply) {
      if (reply.kind == engine::MethodReply::Kind::Success) {
        record(QStringLiteral("ready"));
      }
    });
  });
  context->firstFrame().markDrawn();
  return 0;
}
