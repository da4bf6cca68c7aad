#pragma once

#include "engine/engine.h"
#include "host/browser_links_channel.h"
#include "host/caption_input.h"
#include "host/frame_window.h"
#include "host/linux/caption_mouse_filter.h"
#include "host/linux/hand_off_server.h"
#include "host/window_frame_channel.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::linux {

// The program's main window. It hosts the engine's view, registers the native plugins and the two
// channels, accepts hand-offs from later starts while it exists, shows itself after the app's first
// frame, and once the app switches the custom frame on it drops the system frame and serves the
// caption from the regions the app reports (resizing from the borders, dragging and double-clicking the
// caption, the caption buttons and the system menu).
class MainWindow : public QWidget, public FrameWindow {
 public:
  // Registers the native plugins on the engine; what it returns lives as long as the engine.
  using PluginHolder = std::shared_ptr<void>;
  using RegisterPlugins = std::function<std::vector<PluginHolder>(engine::Engine& engine)>;

  // Hand-offs come in at each of the sockets.
  MainWindow(engine::EngineProject project, RegisterPlugins registerPlugins,
             const QStringList& handOffSocketPaths);
  ~MainWindow() override;

  // Creates the window hidden, starts the engine and the app in it and starts accepting hand-offs.
  // False when the engine or the app cannot start.
  bool create(const QString& title, QPoint origin, QSize size);
  void setQuitWhenClosed(bool quit) { quitWhenClosed_ = quit; }
  // Runs once, from the event loop, after the shown window's first paint on screen: work that would
  // otherwise hold the window back waits for it.
  void setOnShown(std::function<void()> callback) { onShown_ = std::move(callback); }

  // FrameWindow
  bool hitTestHookInstalled() const override { return hitTestHookInstalled_; }
  double pixelRatio() const override { return devicePixelRatioF(); }
  void removeSystemFrame() override;
  bool isMaximized() const override { return QWidget::isMaximized(); }
  bool isFocused() const override { return isActiveWindow(); }
  void runCaptionAction(int code) override;
  void startDragging() override;
  void showSystemMenuAtCursor() override;

  // For the caption mouse filter.
  bool frameActive() const { return frame_ && frame_->frameActive(); }
  int hitTest(QPoint globalPosition) const;
  CaptionInput& captionInput() { return captionInput_; }
  void showSystemMenuAt(QPoint globalPosition);
  void toggleMaximized();

  BrowserLinksChannel* links() const { return links_.get(); }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool startEngine();
  void takeHandOff(const BrowserLink& link);
  void raiseForHandOff();
  void destroyEngineSide();
  void runSystemCommand(const QString& command);

  engine::EngineProject project_;
  RegisterPlugins registerPlugins_;
  std::unique_ptr<engine::Engine> engine_;
  std::vector<PluginHolder> plugins_;
  std::unique_ptr<WindowFrameChannel> frame_;
  std::unique_ptr<BrowserLinksChannel> links_;
  HandOffServer handOff_;
  CaptionInput captionInput_;
  CaptionMouseFilter mouseFilter_;
  bool hitTestHookInstalled_ = false;
  bool quitWhenClosed_ = false;
  std::function<void()> onShown_;
};

}  // namespace host::linux
