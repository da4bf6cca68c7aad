/*
 * Connects the app's caption areas and window commands to the host over one method channel. The
 * host's calls and its reply to initialize() update the stored window state and raise a revision
 * counter that listeners watch. In the other direction, registerRegion(), removeRegion() and
 * useHeader() only change stored data and ask scheduleRegions() for a send; sendRegions() builds
 * the payload when the timer fires. attach() has to come before initialize(), and commands and
 * regions stay unsent until initialize() has succeeded.
 */
#include "varnel/app/window_frame_controller.h"

#include "engine/channel_exceptions.h"
#include "engine/encodable_json.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace varnel::app {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

WindowFrameController& WindowFrameController::instance() {
  static WindowFrameController controller;
  return controller;
}

void WindowFrameController::attach(engine::Messenger* messenger) { channel_.emplace(kChannel, messenger); }

QCoro::Task<void> WindowFrameController::initialize() {
  if (!channel_) {
    throw std::logic_error("The window frame controller has no messenger.");
  }
  // The handler below and the code after the co_await can run when the controller is already gone.
  // life_ dies with the controller, so a failed lock() tells them not to touch it.
  const std::weak_ptr<Life> weak = life_;
  channel_->setMethodCallHandler([weak](const engine::MethodCall& call, const engine::MethodResult& result) {
    if (const auto life = weak.lock()) {
      life->self->handleCall(call);
    }
    // The host gets a success answer for unknown methods too, and for calls that arrive after the
    // controller is gone.
    result.success();
  });
  // The copy lives in the coroutine frame, so the pending call does not depend on channel_ of a
  // controller destroyed meanwhile.
  const engine::MethodChannel channel = *channel_;
  EncodableValue reply;
  try {
    reply = co_await channel.invokeMethod(QStringLiteral("initialize"));
  } catch (const engine::MissingPluginException&) {
    co_return;
  } catch (const engine::PlatformException& error) {
    qDebug().noquote() << QStringLiteral("Custom window frame unavailable: ") + error.code();
    co_return;
  }
  const auto life = weak.lock();
  if (!life) {
    co_return;
  }
  // Must be set before scheduleRegions(), which returns at once while the frame is unavailable.
  available_ = true;
  readState(reply);
  // Areas laid out before the frame came on are sent now rather than at their next layout.
  scheduleRegions();
}

QCoro::Task<void> WindowFrameController::minimize() { return command(QStringLiteral("minimize")); }
QCoro::Task<void> WindowFrameController::toggleMaximize() {
  return command(QStringLiteral("toggleMaximize"));
}
QCoro::Task<void> WindowFrameController::close() { return command(QStringLiteral("close")); }
QCoro::Task<void> WindowFrameController::startDragging() { return command(QStringLiteral("startDragging")); }
QCoro::Task<void> WindowFrameController::showSystemMenu() {
  return command(QStringLiteral("showSystemMenu"));
}

// Nothing is caught here: a channel error reaches whoever awaits the public command.
QCoro::Task<void> WindowFrameController::command(QString method) {
  if (!available_ || !channel_) {
    co_return;
  }
  const engine::MethodChannel channel = *channel_;
  co_await channel.invokeMethod(std::move(method));
}

void WindowFrameController::handleCall(const engine::MethodCall& call) {
  if (call.method == QLatin1String("stateChanged")) {
    readState(call.arguments);
  } else if (call.method == QLatin1String("captionHover")) {
    const EncodableValue* button = call.arguments.lookup(QStringLiteral("button"));
    // A missing or non-string button clears the name, which is how the end of a hover is stored.
    hoveredButton_ = button && button->asString() ? *button->asString() : QString();
    notify();
  }
}

void WindowFrameController::readState(const EncodableValue& value) {
  if (value.isMap()) {
    // The condition tests whether the entry can be read as a bool, not whether it is true. So
    // "maximized": false passes and sets the field to false, while a missing or unreadable entry
    // leaves the old value; "focused" works the same way.
    if (const EncodableValue* maximized = value.lookup(QStringLiteral("maximized"));
        maximized && maximized->toBool()) {
      maximized_ = *maximized->toBool();
    }
    if (const EncodableValue* focused = value.lookup(QStringLiteral("focused"));
        focused && focused->toBool()) {
      focused_ = *focused->toBool();
    }
  }
  notify();
}

foundation::Subscription WindowFrameController::listen(Listener listener) {
  return revision_.listen([listener = std::move(listener)](const quint64&) { listener(); });
}

void WindowFrameController::notify() { revision_.set(revision_.state() + 1); }

void WindowFrameController::registerRegion(const void* key, WindowHeader header, QString id, RectReader rect,
                                           double scale) {
  Region region{key, header, std::move(id), std::move(rect), scale};
  // A known key is replaced in its slot rather than moved to the end, because regionPayload()
  // takes the scale from the first matching region and so depends on the order.
  const auto it =
      std::find_if(regions_.begin(), regions_.end(), [key](const Region& r) { return r.key == key; });
  if (it != regions_.end()) {
    *it = std::move(region);
  } else {
    regions_.push_back(std::move(region));
  }
  scheduleRegions();
}

void WindowFrameController::removeRegion(const void* key) {
  std::erase_if(regions_, [key](const Region& r) { return r.key == key; });
  scheduleRegions();
}

void WindowFrameController::useHeader(WindowHeader header) {
  if (header == header_) {
    return;
  }
  header_ = header;
  scheduleRegions();
}

EncodableValue WindowFrameController::regionPayload() const {
  const auto toList = [](const FrameRect& rect) {
    return EncodableValue(EncodableList(rect.begin(), rect.end()));
  };
  std::optional<double> scale;
  EncodableList drag;
  EncodableMap buttons;
  for (const Region& region : regions_) {
    if (region.header != header_) {
      continue;
    }
    // The first region of the current header decides the scale for the whole payload: with scales
    // 1.5 and 2.0 in that order, 1.5 is sent. With no matching region it falls back to 1.0.
    if (!scale) {
      scale = region.scale;
    }
    // Areas with the id "drag" collect in one list; another id becomes a key of its own at the top
    // level of the payload, beside "scale" and "drag".
    if (region.id == QLatin1String("drag")) {
      drag.push_back(toList(region.rect()));
    } else {
      buttons.insert(region.id, toList(region.rect()));
    }
  }
  EncodableMap payload;
  payload.insert(QStringLiteral("scale"), scale.value_or(1.0));
  payload.insert(QStringLiteral("drag"), std::move(drag));
  for (const auto& [id, rect] : buttons) {
    payload.insert(id, rect);
  }
  return payload;
}

void WindowFrameController::scheduleRegions() {
  // One pending timer serves all requests made before it fires, since the payload is read only
  // then.
  if (!available_ || flushScheduled_) {
    return;
  }
  flushScheduled_ = true;
  // Every layout of a caption area re-registers it: the send waits for the end of this turn of the event
  // loop, so a burst of registrations makes one payload.
  QTimer::singleShot(0, [weak = std::weak_ptr<Life>(life_)] {
    if (const auto life = weak.lock()) {
      life->self->sendRegions();
    }
  });
}

void WindowFrameController::sendRegions() {
  // Cleared before the rectangles are read, so a change made from here on can schedule a send of
  // its own.
  flushScheduled_ = false;
  const EncodableValue payload = regionPayload();
  // The JSON text serves as the value to compare: areas registered again with the same rectangles
  // give the same text and nothing is sent. lastPayload_ starts without a value, so the first
  // payload goes out even when it holds no areas.
  std::string text = engine::toJson(payload).dump();
  // Stored before the answer: a payload the host refused is not sent again until something changes.
  if (text == lastPayload_) {
    return;
  }
  lastPayload_ = std::move(text);
  channel_->invokeMethod(QStringLiteral("setRegions"), payload, [](const engine::MethodReply& reply) {
    if (reply.kind != engine::MethodReply::Kind::Success) {
      qWarning().noquote() << "Window regions were not accepted:" << reply.code << reply.message;
    }
  });
}

}  // namespace varnel::app
