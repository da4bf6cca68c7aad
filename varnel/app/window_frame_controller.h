#pragma once

#include "engine/encodable_value.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "foundation/state_holder.h"
#include "foundation/subscription.h"
#include "varnel/app/window_header.h"

#include <QCoroTask>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace varnel::app {

// [left, top, width, height] in logical pixels of the app's view.
using FrameRect = std::array<double, 4>;

// The app's side of the custom window frame: asks the host once to switch it on, keeps the window state
// the host reports, forwards the caption commands, and sends the caption areas the screen registers,
// at most once per event-loop turn and only when they changed.
class WindowFrameController {
 public:
  static inline const QString kChannel = QStringLiteral("varnel/window_frame");
  using Listener = std::function<void()>;
  using RectReader = std::function<FrameRect()>;

  // The one controller of the app; attach() gives it the messenger before initialize().
  static WindowFrameController& instance();

  WindowFrameController() = default;
  explicit WindowFrameController(engine::Messenger* messenger) { attach(messenger); }
  WindowFrameController(const WindowFrameController&) = delete;
  WindowFrameController& operator=(const WindowFrameController&) = delete;

  void attach(engine::Messenger* messenger);

  // Installs the handler of the host's calls, then asks for the frame. A host without the channel
  // leaves the frame off quietly; an error answer is logged and leaves it off; other failures propagate.
  QCoro::Task<void> initialize();

  bool available() const { return available_; }
  bool maximized() const { return maximized_; }
  bool focused() const { return focused_; }
  const QString& hoveredButton() const { return hoveredButton_; }
  WindowHeader header() const { return header_; }

  // Each sends its command while the frame is available and does nothing otherwise.
  QCoro::Task<void> minimize();
  QCoro::Task<void> toggleMaximize();
  QCoro::Task<void> close();
  QCoro::Task<void> startDragging();
  QCoro::Task<void> showSystemMenu();

  // The key identifies the registering element; registering again replaces its area.
  void registerRegion(const void* key, WindowHeader header, QString id, RectReader rect, double scale);
  void removeRegion(const void* key);
  void useHeader(WindowHeader header);

  [[nodiscard]] foundation::Subscription listen(Listener listener);

  // The "setRegions" payload of the current header's areas, rectangles read now.
  engine::EncodableValue regionPayload() const;

 private:
  struct Region {
    const void* key;
    WindowHeader header;
    QString id;
    RectReader rect;
    double scale;
  };
  struct Life {
    WindowFrameController* self;
  };

  QCoro::Task<void> command(QString method);
  void handleCall(const engine::MethodCall& call);
  void readState(const engine::EncodableValue& value);
  void notify();
  void scheduleRegions();
  void sendRegions();

  std::optional<engine::MethodChannel> channel_;
  std::vector<Region> regions_;
  bool available_ = false;
  bool maximized_ = false;
  bool focused_ = true;
  QString hoveredButton_;
  WindowHeader header_ = WindowHeader::browser;
  bool flushScheduled_ = false;
  std::optional<std::string> lastPayload_;
  // Counts the changes listeners are told of.
  foundation::StateHolder<quint64> revision_{0};
  std::shared_ptr<Life> life_ = std::make_shared<Life>(Life{this});
};

}  // namespace varnel::app
