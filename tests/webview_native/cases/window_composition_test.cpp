#include "plugins/webview/composition/window_composition.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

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

}  // namespace
