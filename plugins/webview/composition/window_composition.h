#pragma once

class QByteArray;
class QDir;
class QWidget;

namespace plugins::webview {

// Called before the QGuiApplication exists. Web views composed through OpenGL share contexts that Qt
// and the web engine make as the application starts, which starts OpenGL: some 60 ms of every start
// where OpenGL draws on the CPU. Unless pages will be composed in software for certain (asked for in the
// environment, or no GPU device, where the only OpenGL would draw on the CPU), they are asked for;
// otherwise the application starts without OpenGL. chooseWebComposition follows it.
void prepareApplicationForWebComposition();

// Chooses how pages are composed into windows, once, after the QGuiApplication exists and before the
// first web view or web profile. Where the only OpenGL draws on the CPU (Mesa's llvmpipe or softpipe,
// SwiftShader) or there is none, pages are composed in software, as Chromium does where it finds no
// usable GPU: composing through such an OpenGL uploads and draws the whole window again on every
// repaint and compiles each new shader on the UI thread, which costs more than it gives. A scene-graph
// backend chosen in the environment (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is left as it is. Without a GPU
// device, pages are composed in software without asking OpenGL.
void chooseWebComposition();

// Whether the device folder (/dev) holds a GPU that a program could draw with: a DRM card or render node,
// or an NVIDIA device.
bool hasGpuDevice(const QDir& devices);

// Whether an OpenGL renderer, by the name it reports, draws on the CPU; no name means there is no OpenGL.
bool rendererDrawsOnTheCpu(const QByteArray& renderer);

// Web views drawn through Qt's RHI need a window that composes that way, and a window composes that way
// only when it is created with a widget that asks for it. A window that gets its first web view later is
// destroyed and created anew: it vanishes for a moment, comes back as another native window, and the
// page may stay undrawn. Called on a top-level window before its native window exists, this makes it
// compose for web views from the start. Pages composed in software draw as ordinary widgets, so the
// window then keeps Qt's plain flush.
void prepareWindowForWebViews(QWidget* window);

}  // namespace plugins::webview
