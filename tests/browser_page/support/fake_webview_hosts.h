/*
 * Plays the native host at one end of a messenger pair, so that browser code on the other end can
 * open, drive and close web views with plain widgets in their place. An "initialize" on the main
 * channel runs create(), which gives the new view its own call channel and event channel. Calls
 * from the app are recorded and answered at once, while events go the other way through the sink
 * stored when the app starts listening. A test therefore has to let the app listen to a view
 * before it sends that view's events.
 */
#pragma once

#include "engine/event_channel.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "engine/view_registry.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace test {

// The host's side of the web-view protocol for any number of views: each "initialize" registers a
// placeholder native widget and answers its id. Every per-view call is recorded, and the test sends
// each view's events itself. It also answers the window frame and the browser-links channels.
class FakeWebviewHosts {
 public:
  struct Call {
    std::int64_t view;
    QString method;
    engine::EncodableValue arguments;
  };

  // The handlers capture `this` and `views` is kept by reference, so this object must stay at one
  // address and the registry must outlive it.
  explicit FakeWebviewHosts(engine::ViewRegistry& views) : views_(views) {
    auto [app, host] = engine::Messenger::createPair();
    app_ = std::move(app);
    host_ = std::move(host);
    engine::MethodChannel(QStringLiteral("io.kel.webview.win"), host_.get())
        .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
          if (call.method == u"initialize") {
            // create() runs before the answer leaves, so the view's channels are already in place
            // when the app learns its id.
            result.success(engine::EncodableMap{
                {engine::EncodableValue("textureId"), engine::EncodableValue(create())}});
            return;
          }
          // Only the id is noted: the widget stays alive and the event sink stays until the app
          // cancels the stream.
          if (call.method == u"dispose") {
            if (const auto id = call.arguments.toInt()) disposed.push_back(*id);
          }
          result.success();
        });
    engine::MethodChannel(QStringLiteral("varnel/browser_links"), host_.get())
        .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
          if (call.method == u"setReady") readiness.push_back(call.arguments == engine::EncodableValue(true));
          result.success();
        });
    engine::MethodChannel(QStringLiteral("varnel/window_frame"), host_.get())
        .setMethodCallHandler([](const engine::MethodCall& call, engine::MethodResult result) {
          result.success(call.method == u"initialize"
                             ? engine::EncodableValue(engine::EncodableMap{
                                   {engine::EncodableValue("maximized"), engine::EncodableValue(false)},
                                   {engine::EncodableValue("focused"), engine::EncodableValue(true)}})
                             : engine::EncodableValue());
        });
  }

  engine::Messenger* appMessenger() const { return app_.get(); }
  engine::Messenger* hostMessenger() const { return host_.get(); }

  // Sends one event of a view and lets it arrive.
  void send(std::int64_t view, const QString& type, engine::EncodableValue value) {
    const auto sink = sinks_.find(view);
    // With no listener the event is dropped silently, and nothing is settled.
    if (sink == sinks_.end()) return;
    sink->second.success(engine::EncodableMap{{engine::EncodableValue("type"), engine::EncodableValue(type)},
                                              {engine::EncodableValue("value"), std::move(value)}});
    settle();
  }
  // What a real view reports for a load: start, address, title, end.
  void load(std::int64_t view, const QString& url, const QString& title) {
    // Each send settles before the next, so the address and the title arrive between the two
    // loading states.
    send(view, QStringLiteral("loadingStateChanged"), engine::EncodableValue(1));
    send(view, QStringLiteral("urlChanged"), engine::EncodableValue(url));
    send(view, QStringLiteral("titleChanged"), engine::EncodableValue(title));
    send(view, QStringLiteral("loadingStateChanged"), engine::EncodableValue(2));
  }

  // Keeps call order and repeats. After loadUrl, executeScript, loadUrl on view 3, methods(3)
  // gives three names and methods(3, "loadUrl") gives two.
  std::vector<QString> methods(std::int64_t view, const QString& only = {}) const {
    std::vector<QString> out;
    for (const Call& call : calls) {
      if (call.view == view && (only.isEmpty() || call.method == only)) out.push_back(call.method);
    }
    return out;
  }
  std::vector<QString> loadedUrls(std::int64_t view) const {
    std::vector<QString> out;
    for (const Call& call : calls) {
      if (call.view == view && call.method == u"loadUrl") {
        // A loadUrl whose argument is not a string is skipped, so this list can be shorter than
        // methods(view, "loadUrl").
        if (const QString* url = call.arguments.asString()) out.push_back(*url);
      }
    }
    return out;
  }

  static void settle() {
    // One pass may not be enough, as handling a message can post another; later passes deliver
    // those. It does not wait for timers that are not yet due.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }

  // Holds per-view calls only; "initialize" and "dispose" on the main channel show up in `created`
  // and `disposed`.
  std::vector<Call> calls;
  std::vector<std::int64_t> created;
  std::vector<std::int64_t> disposed;
  std::vector<bool> readiness;
  // Per method, what views answer (executeScript results are JSON text).
  std::map<QString, engine::EncodableValue> replies;

 private:
  std::int64_t create() {
    // Like a real web view, the widget hands its focus to the render widget inside it.
    auto* placeholder = new QWidget();
    auto* render = new QWidget(placeholder);
    render->setObjectName(QStringLiteral("render-widget"));
    render->setFocusPolicy(Qt::StrongFocus);
    placeholder->setFocusProxy(render);
    // Owns the placeholder, and through Qt's parent link the render widget too.
    placeholders_.emplace_back(placeholder);
    const std::int64_t id = views_.registerView(placeholder);
    created.push_back(id);
    // View 7 gets "io.kel.webview.win/7" for calls and "io.kel.webview.win/7/events" for events.
    const QString base = QStringLiteral("io.kel.webview.win/") + QString::number(id);
    engine::MethodChannel(base, host_.get())
        .setMethodCallHandler([this, id](const engine::MethodCall& call, engine::MethodResult result) {
          calls.push_back({id, call.method, call.arguments});
          // Looked up at each call, so a test can change an answer between calls; it applies to
          // every view, and a method without an entry gets an empty value.
          const auto reply = replies.find(call.method);
          result.success(reply == replies.end() ? engine::EncodableValue() : reply->second);
        });
    engine::EventChannel(base + QStringLiteral("/events"), host_.get())
        .setStreamHandler(
            engine::StreamHandler{[this, id](const engine::EncodableValue&, const engine::EventSink& sink) {
                                    // Listening again replaces the earlier sink, where a plain
                                    // insert would keep the old one.
                                    sinks_.insert_or_assign(id, sink);
                                  },
                                  [this, id](const engine::EncodableValue&) { sinks_.erase(id); }});
    return id;
  }

  engine::ViewRegistry& views_;
  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
  std::map<std::int64_t, engine::EventSink> sinks_;
  std::vector<std::unique_ptr<QWidget>> placeholders_;
};

}  // namespace test
