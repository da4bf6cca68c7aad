#pragma once

namespace host {

// What the window-frame channel needs of the platform's main window.
class FrameWindow {
 public:
  virtual ~FrameWindow() = default;

  // The engine's view lets hit tests through to the window, which the custom frame depends on.
  virtual bool hitTestHookInstalled() const = 0;
  // Physical pixels per logical pixel of the window now.
  virtual double pixelRatio() const = 0;
  // Removes the system frame for good; the app draws the caption from now on.
  virtual void removeSystemFrame() = 0;
  virtual bool isMaximized() const = 0;
  virtual bool isFocused() const = 0;
  // 8 minimises, 9 restores or maximizes, 20 closes; after the reply has gone out.
  virtual void runCaptionAction(int code) = 0;
  virtual void startDragging() = 0;
  virtual void showSystemMenuAtCursor() = 0;
};

}  // namespace host
