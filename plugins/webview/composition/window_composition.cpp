#include "plugins/webview/composition/window_composition.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <utility>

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

// How composition is decided before the application exists: what the environment asks for, or in
// software where there is no GPU to draw with, or only later by asking OpenGL what draws.
enum class EarlyChoice { software, environment, askOpenGl };

constexpr char kGlIntegration[] = "QT_XCB_GL_INTEGRATION";
// The variable was set for the application's start only.
bool glIntegrationWithheld = false;

EarlyChoice earlyChoice() {
  if (qEnvironmentVariable("QT_QUICK_BACKEND") == u"software") return EarlyChoice::software;
  if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) {
    return EarlyChoice::environment;
  }
  return hasGpuDevice(QDir(QStringLiteral("/dev"))) ? EarlyChoice::askOpenGl : EarlyChoice::software;
}

}  // namespace

bool hasGpuDevice(const QDir& devices) {
  const QDir dri(devices.filePath(QStringLiteral("dri")));
  const QDir::Filters any = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
  return !dri.entryList({QStringLiteral("card*"), QStringLiteral("renderD*")}, any).isEmpty() ||
         !devices.entryList({QStringLiteral("nvidia[0-9]*")}, any).isEmpty();
}

void prepareApplicationForWebComposition() {
  if (earlyChoice() != EarlyChoice::software) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return;
  }
  // The web engine makes an OpenGL context as the application starts, whatever the attribute says. On
  // X11 without OpenGL for the application none is made; the variable is read only while the
  // application starts, and goes again after it, so programs the browser starts later keep theirs.
  if (!qEnvironmentVariableIsSet(kGlIntegration)) {
    qputenv(kGlIntegration, "none");
    glIntegrationWithheld = true;
  }
}

bool rendererDrawsOnTheCpu(const QByteArray& renderer) {
  const QByteArray name = renderer.toLower();
  return name.isEmpty() || name.contains("llvmpipe") || name.contains("softpipe") ||
         name.contains("software rasterizer") || name.contains("swiftshader");
}

void chooseWebComposition() {
  if (std::exchange(glIntegrationWithheld, false)) qunsetenv(kGlIntegration);
  switch (earlyChoice()) {
    case EarlyChoice::software:
      // Qt Quick reads QT_QUICK_BACKEND only when it makes its first window, after the browser's window
      // was prepared: told at once, the window is prepared for software composition.
      QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
      return;
    case EarlyChoice::environment:
      return;
    case EarlyChoice::askOpenGl:
      if (rendererDrawsOnTheCpu(openGlRenderer()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
      return;
  }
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
