#include "plugins/webview/window_composition.h"

#include <QOpenGLWidget>

namespace plugins::webview {

void prepareWindowForWebViews(QWidget* window) {
  // A hidden GL widget is the cheapest widget that asks for RHI composition: it never creates a context
  // of its own, as it is never shown.
  auto* marker = new QOpenGLWidget(window);
  marker->setObjectName(QStringLiteral("web-view-composition"));
  marker->hide();
}

}  // namespace plugins::webview
