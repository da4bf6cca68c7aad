#pragma once

#include "foundation/errors.h"
#include "foundation/subscription.h"

#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace webview_windows {

template <typename T>
class EventSource;

namespace detail {

template <typename T>
struct StreamState {
  struct Listener {
    std::function<void(const T&)> onData;
    std::function<void(const QString&)> onError;
    std::function<void()> onDone;
  };
  // One of: a value, an error with its message, or the end of the stream.
  struct Event {
    enum class Kind { data, error, done } kind = Kind::done;
    std::optional<T> value;
    QString message;
  };

  bool broadcast = false;
  bool listenedOnce = false;
  bool closed = false;
  std::map<quint64, Listener> listeners;
  quint64 nextId = 1;
  // Held back until the only listener of a single-subscription stream arrives.
  std::deque<Event> buffer;

  void deliver(const Event& event) {
    // A snapshot: a listener may cancel itself or others while being told.
    const auto current = listeners;
    for (const auto& [id, listener] : current) {
      if (!listeners.contains(id)) {
        continue;
      }
      switch (event.kind) {
        case Event::Kind::data:
          if (listener.onData) {
            listener.onData(*event.value);
          }
          break;
        case Event::Kind::error:
          if (listener.onError) {
            listener.onError(event.message);
          }
          break;
        case Event::Kind::done:
          if (listener.onDone) {
            listener.onDone();
          }
          break;
      }
    }
  }

  void push(Event event) {
    if (!broadcast && listeners.empty() && !listenedOnce) {
      buffer.push_back(std::move(event));
      return;
    }
    deliver(event);
  }
};

}  // namespace detail

// The listening side of an event stream, handed out by the stream's owner. A single-subscription stream
// takes one listener in its life and holds back every event until that listener arrives; a broadcast
// stream tells only the listeners present when an event arrives.
template <typename T>
class EventStream {
 public:
  using OnData = std::function<void(const T&)>;
  using OnError = std::function<void(const QString&)>;
  using OnDone = std::function<void()>;

  bool isBroadcast() const { return state_->broadcast; }

  // Events held back for a single-subscription stream reach the new listener before listen returns.
  [[nodiscard]] foundation::Subscription listen(OnData onData, OnError onError = {}, OnDone onDone = {}) {
    auto& state = *state_;
    if (!state.broadcast && state.listenedOnce) {
      throw foundation::StateError(QStringLiteral("Stream has already been listened to."));
    }
    state.listenedOnce = true;
    const quint64 id = state.nextId++;
    state.listeners.emplace(id, typename detail::StreamState<T>::Listener{
                                    std::move(onData), std::move(onError), std::move(onDone)});
    foundation::Subscription subscription([weak = std::weak_ptr(state_), id] {
      if (const auto s = weak.lock()) {
        s->listeners.erase(id);
      }
    });
    if (state.closed && state.broadcast) {
      state.deliver(typename detail::StreamState<T>::Event{});
    }
    while (!state.buffer.empty() && state.listeners.contains(id)) {
      auto event = std::move(state.buffer.front());
      state.buffer.pop_front();
      state.deliver(event);
    }
    return subscription;
  }

 private:
  friend class EventSource<T>;
  explicit EventStream(std::shared_ptr<detail::StreamState<T>> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::StreamState<T>> state_;
};

// The owning side: adds events, errors and the end of the stream.
template <typename T>
class EventSource {
 public:
  enum class Kind { singleSubscription, broadcast };

  explicit EventSource(Kind kind) : state_(std::make_shared<detail::StreamState<T>>()) {
    state_->broadcast = kind == Kind::broadcast;
  }

  EventStream<T> stream() const { return EventStream<T>(state_); }

  void add(T value) {
    if (!state_->closed) {
      using Event = typename detail::StreamState<T>::Event;
      state_->push(Event{Event::Kind::data, std::move(value), {}});
    }
  }
  void addError(QString message) {
    if (!state_->closed) {
      using Event = typename detail::StreamState<T>::Event;
      state_->push(Event{Event::Kind::error, std::nullopt, std::move(message)});
    }
  }
  void close() {
    if (state_->closed) {
      return;
    }
    state_->closed = true;
    state_->push(typename detail::StreamState<T>::Event{});
    state_->listeners.clear();
  }
  bool isClosed() const { return state_->closed; }

 private:
  std::shared_ptr<detail::StreamState<T>> state_;
};

}  // namespace webview_windows
