#include "engine/app_entry.h"
#include "engine/encodable_value.h"
#include "engine/method_channel.h"

#include <QFile>
#include <QThread>
#include <QTimer>

// A stand-in for data/app.so: it writes one line per event to the file named by VARNEL_TEST_RECORD
// ("args ...", "frame ...", "regions set", "hover NAME", "ready", "open URL", "tell SENTENCE"), answers
// "open" and "tell" on the browser-links channel, switches the custom frame on with a 32-pixel caption
// across a 1280-pixel window (minimize, maximize and close at its right end), and declares itself ready
// at once or, with the argument --ready-when=PATH, once that file exists. With
// VARNEL_TEST_BUSY_AT_START=MS in its environment it holds the UI thread for that long once it has
// started ("busy"), as the browser's own start-up does while the web engine comes up.
namespace {

void record(const QString& line) {
  QFile file(qEnvironmentVariable("VARNEL_TEST_RECORD"));
  if (file.open(QIODevice::Append | QIODevice::Text)) {
    file.write((line + QLatin1Char('\n')).toUtf8());
  }
}

QString readyFile(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    if (argument.startsWith(QLatin1String("--ready-when="))) {
      return argument.mid(13);
    }
  }
  return {};
}

void declareReady(const engine::MethodChannel& links) {
  links.invokeMethod(QStringLiteral("setReady"), true, [](const engine::MethodReply& reply) {
    if (reply.kind == engine::MethodReply::Kind::Success) {
      record(QStringLiteral("ready"));
    }
  });
}

}  // namespace

extern "C" int varnel_app_main(engine::EngineContext* context) {
  record(QStringLiteral("args ") + context->arguments().join(QLatin1Char(' ')));
  const engine::MethodChannel links(QStringLiteral("varnel/browser_links"), context->messenger());
  links.setMethodCallHandler([](const engine::MethodCall& call, engine::MethodResult result) {
    const bool known = call.method == QLatin1String("open") || call.method == QLatin1String("tell");
    if (known && call.arguments.asString() != nullptr) {
      record(call.method + u' ' + *call.arguments.asString());
      result.success();
    } else {
      result.notImplemented();
    }
  });
  const engine::MethodChannel frame(QStringLiteral("varnel/window_frame"), context->messenger());
  frame.setMethodCallHandler([](const engine::MethodCall& call, engine::MethodResult result) {
    if (call.method == QLatin1String("captionHover")) {
      const engine::EncodableValue* button = call.arguments.lookup(QStringLiteral("button"));
      record(QStringLiteral("hover ") + (button && button->asString() ? *button->asString() : QString()));
    }
    result.success();
  });
  frame.invokeMethod(QStringLiteral("initialize"), {}, [frame](const engine::MethodReply& reply) {
    if (reply.kind != engine::MethodReply::Kind::Success) {
      record(QStringLiteral("frame unavailable"));
      return;
    }
    record(QStringLiteral("frame on"));
    const engine::EncodableMap regions{{"scale", 1},
                                       {"drag", engine::EncodableList{engine::EncodableList{0, 0, 1142, 32}}},
                                       {"minimize", engine::EncodableList{1142, 0, 46, 32}},
                                       {"maximize", engine::EncodableList{1188, 0, 46, 32}},
                                       {"close", engine::EncodableList{1234, 0, 46, 32}}};
    frame.invokeMethod(QStringLiteral("setRegions"), regions, [](const engine::MethodReply& answer) {
      if (answer.kind == engine::MethodReply::Kind::Success) {
        record(QStringLiteral("regions set"));
      }
    });
  });
  const QString gate = readyFile(context->arguments());
  if (gate.isEmpty()) {
    declareReady(links);
  } else {
    // The test says when: it creates the file once it has handed a link over.
    auto* poll = new QTimer(context->view());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, gate, links] {
      if (QFile::exists(gate)) {
        poll->deleteLater();
        declareReady(links);
      }
    });
    poll->start(20);
  }
  context->firstFrame().markDrawn();
  if (const int busyMs = qEnvironmentVariableIntValue("VARNEL_TEST_BUSY_AT_START"); busyMs > 0) {
    QTimer::singleShot(0, [busyMs] {
      record(QStringLiteral("busy"));
      QThread::msleep(static_cast<unsigned long>(busyMs));
    });
  }
  return 0;
}
