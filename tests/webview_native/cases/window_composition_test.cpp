#include "plugins/webview/composition/window_composition.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using plugins::webview::hasGpuDevice;
using plugins::webview::prepareWindowForWebViews;
using plugins::webview::rendererDrawsOnTheCpu;

TEST(WindowComposition, PagesAreComposedInSoftwareOnlyWhereOpenGlDrawsOnTheCpu) {
  const struct {
    const char* renderer;
    bool onTheCpu;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Google SwiftShader", true},
      {"", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"virgl (Mesa Intel(R) Xe Graphics)", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rendererDrawsOnTheCpu(QByteArray(c.renderer)), c.onTheCpu) << c.renderer;
  }
}

// Without a GPU device, pages are composed in software before OpenGL is ever started.
TEST(WindowComposition, AGpuIsADrmCardOrRenderNodeOrAnNvidiaDevice) {
  const struct {
    const char* name;
    QStringList entries;
    bool gpu;
  } cases[] = {
      {"nothing", {}, false},
      {"an empty dri folder", {QStringLiteral("dri/")}, false},
      {"a render node", {QStringLiteral("dri/renderD128")}, true},
      {"a card", {QStringLiteral("dri/card0")}, true},
      {"an nvidia device", {QStringLiteral("nvidia0")}, true},
      {"only nvidia's control device", {QStringLiteral("nvidiactl")}, false},
      {"other devices",
       {QStringLiteral("null"), QStringLiteral("tty0"), QStringLiteral("dri/by-path/")},
       false},
  };
  for (const auto& c : cases) {
    QTemporaryDir dev;
    for (const QString& entry : c.entries) {
      if (entry.endsWith(u'/')) {
        QDir(dev.path()).mkpath(entry);
      } else {
        QDir(dev.path()).mkpath(QFileInfo(dev.filePath(entry)).path());
        QFile(dev.filePath(entry)).open(QIODevice::WriteOnly);
      }
    }
    EXPECT_EQ(hasGpuDevice(QDir(dev.path())), c.gpu) << c.name;
  }
}

// Run only as the child of the test below, whose environment asks for software composition; the test
// main has made the program's choice of composition already.
TEST(WindowCompositionChild, AWindowPreparedUnderSoftwareCompositionStaysPlain) {
  if (qEnvironmentVariable("VARNEL_TEST_COMPOSITION_CHILD").isEmpty()) GTEST_SKIP() << "runs only as a child";
  QWidget window;
  prepareWindowForWebViews(&window);
  EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("web-view-composition")), nullptr);
}

// Software composition chosen in the environment holds for the window too: prepared for OpenGL
// composition, it would be drawn through OpenGL while its pages are drawn in software, the slowest of
// both.
TEST(WindowComposition, SoftwareCompositionChosenInTheEnvironmentLeavesTheWindowPlain) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  environment.remove(QStringLiteral("QSG_RHI_BACKEND"));
  environment.insert(QStringLiteral("VARNEL_TEST_COMPOSITION_CHILD"), QStringLiteral("1"));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=WindowCompositionChild.*")});
  ASSERT_TRUE(child.waitForFinished(60'000));
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
