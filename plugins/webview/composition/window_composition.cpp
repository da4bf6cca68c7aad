#include "plugins/webview/composition/window_composition.h"

#include <QByteArray>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace plugins::webview {

namespace {

// The renderer's name as OpenGL reports it, read through the context Qt shares with web views; empty
// when there is no OpenGL to read it from.
QByteArray openGlRenderer() {
  QOpenGLContext* shared = QOpenGLContext::globalShareContext();
  if (shared == nullptr) return {};
  QOffscreenSurface surface;
  surface.setFormat(shared->format());
  surface.create();
  if (!surface.isValid() || !shared->makeCurrent(&surface)) return {};
  const auto* name = reinterpret_cast<const char*>(shared->functions()->glGetString(GL_RENDERER));
  QByteArray renderer = name != nullptr ? QByteArray(name) : QByteArray();
  shared->doneCurrent();
  return renderer;
}

}  // namespace

bool rendererDrawsOnTheCpu(const QByteArray& renderer) {
  const QByteArray name = renderer.toLower();
  return name.isEmpty() || name.contains("llvmpipe") || name.contains("softpipe") ||
         name.contains("software rasterizer") || name.contains("swiftshader");
}

void chooseWebComposition() {
  // Qt Quick reads QT_QUICK_BACKEND only when it makes its first window, after the browser's window was
  // prepared: told at once, the window is prepared for the software composition asked for.
  if (qEnvironmentVariable("QT_QUICK_BACKEND") == u"software") {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return;
  }
  if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) return;
  if (rendererDrawsOnTheCpu(openGlRenderer())) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void prepareWindowForWebViews(QWidget* window) {
  if (QQuickWindow::sceneGraphBackend() == u"software") return;
  // A hidden GL widget is the cheapest widget that asks for RHI composition: it never creates a context
  // of its own, as it is never shown.
  auto* marker = new QOpenGLWidget(window);
  marker->setObjectName(QStringLiteral("web-view-composition"));
  marker->hide();
}

}  // namespace plugins::webview
