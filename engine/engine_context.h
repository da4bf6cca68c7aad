#pragma once

#include "engine/first_frame.h"
#include "engine/messenger.h"
#include "engine/view_registry.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace engine {

// What the engine hands the app's entry point: the app's end of the messenger, the view registry, the
// first-frame hook, the command-line arguments after the program path, the data folder, and the widget
// the app draws into (the host places it in its window and owns it). All of it lives as long as the
// engine; the app keeps only the pointer.
class EngineContext {
 public:
  EngineContext(Messenger* messenger, ViewRegistry* views, FirstFrame* firstFrame, QWidget* view,
                QStringList arguments, QString dataFolder)
      : messenger_(messenger),
        views_(views),
        firstFrame_(firstFrame),
        view_(view),
        arguments_(std::move(arguments)),
        dataFolder_(std::move(dataFolder)) {}

  Messenger* messenger() const { return messenger_; }
  ViewRegistry& views() const { return *views_; }
  FirstFrame& firstFrame() const { return *firstFrame_; }
  QWidget* view() const { return view_; }
  const QStringList& arguments() const { return arguments_; }
  const QString& dataFolder() const { return dataFolder_; }

 private:
  Messenger* messenger_;
  ViewRegistry* views_;
  FirstFrame* firstFrame_;
  QPointer<QWidget> view_;
  QStringList arguments_;
  QString dataFolder_;
};

}  // namespace engine
