/*
 * Carries one view's events to the app over an engine event channel, each as a map with a type and
 * a value. send passes an event straight to the current sink, queues it or drops it, and the
 * listen callback set in open drains that queue in order.
 */
#include "plugins/webview/view_events.h"

namespace plugins::webview {

using engine::EncodableMap;
using engine::EncodableValue;

void ViewEvents::open(const QString& channelName, engine::Messenger* messenger) {
  channel_.emplace(channelName, messenger);
  channel_->setStreamHandler(
      engine::StreamHandler{[this](const EncodableValue&, const engine::EventSink& sink) {
                              sink_ = sink;
                              listenedOnce_ = true;
                              while (!held_.empty()) {
                                sink.success(std::move(held_.front()));
                                held_.pop_front();
                              }
                            },
                            [this](const EncodableValue&) { sink_.reset(); }});
}

ViewEvents::~ViewEvents() {
  if (sink_) sink_->endOfStream();
  // Both callbacks capture this, so they are taken off the channel before the object is gone.
  if (channel_) channel_->setStreamHandler({});
}

void ViewEvents::send(const QString& type, EncodableValue value) {
  EncodableValue event(
      EncodableMap{{EncodableValue("type"), type}, {EncodableValue("value"), std::move(value)}});
  if (sink_ && sink_->active()) {
    sink_->success(std::move(event));
  } else if (!sink_ && !listenedOnce_) {
    held_.push_back(std::move(event));
  }
}

void ViewEvents::sendBrowserEvent(EncodableMap event) {
  send(QStringLiteral("browserEvent"), EncodableValue(std::move(event)));
}

}  // namespace plugins::webview
