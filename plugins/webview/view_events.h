#pragma once

#include "engine/encodable_value.h"
#include "engine/event_channel.h"
#include "engine/event_sink.h"
#include "engine/messenger.h"

#include <QString>

#include <deque>
#include <optional>

namespace plugins::webview {

// The event channel of one view. Events raised before the app first listens, the channel's opening
// included, are held for it; after it stopped listening they are dropped. It outlives the view while
// the view's downloads still report through it, and ends the stream when it goes, so the app knows
// nothing more will come.
class ViewEvents {
 public:
  ViewEvents() = default;
  ~ViewEvents();
  ViewEvents(const ViewEvents&) = delete;
  ViewEvents& operator=(const ViewEvents&) = delete;

  void open(const QString& channelName, engine::Messenger* messenger);
  void send(const QString& type, engine::EncodableValue value);
  void sendBrowserEvent(engine::EncodableMap event);

 private:
  std::optional<engine::EventChannel> channel_;
  std::optional<engine::EventSink> sink_;
  std::deque<engine::EncodableValue> held_;
  bool listenedOnce_ = false;
};

}  // namespace plugins::webview
