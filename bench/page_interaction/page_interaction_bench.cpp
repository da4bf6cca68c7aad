// Two steps a page can ask of the browser at any time. A file message of the largest size a page may
// post (a data URL of 25,165,824 characters) must be read, decoded and checked within 150 ms, adding at
// most 120 MB at its peak; a right click's menu must be built and on screen within 50 ms. Prints the
// median and worst of several rounds. Run offscreen: QT_QPA_PLATFORM=offscreen.

#include "bench_goal.h"
#include "varnel/browser/page_message.h"
#include "varnel/browser/widgets/context_menu_sheet.h"
#include "varnel_design/kit/sheet_overlay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using varnel::browser::ContextMenuActions;
using varnel::browser::ContextMenuSheet;
using varnel::browser::ContextMenuTarget;
using varnel::browser::ContextMenuType;
using varnel::browser::PageFile;
using varnel::browser::PageMessage;

// The process's peak resident size in MB since the last reset.
double peakMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // In "VmHWM:    204800 kB", mid(6) drops the label, trimmed() the padding, and the first word
    // is the size in kB, here 200 MB. An unreadable file or a missing line gives 0.
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return 0;
}

// The resident size at this moment, read like the peak but from the VmRSS line. benchFileMessage
// subtracts it from the peak to get what one read added.
double residentMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return 0;
}

// Writing 5 to clear_refs sets the kernel's high-water mark back to the current resident size.
// Without it a later round would still show the peak of an earlier one.
void resetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// Builds a message whose data URL has exactly the largest length. The header takes 16 characters,
// which leaves 25,165,808 for base64, or 18,874,356 bytes. That is a multiple of three, so the
// encoding ends without padding and fills the limit.
QString largestFileMessage() {
  const QString header = QStringLiteral("data:a/b;base64,");
  const qsizetype payloadChars = PageMessage::kMaxDataUrlLength - header.size();
  QByteArray bytes(payloadChars / 4 * 3, Qt::Uninitialized);
  // The fixed seed gives the same bytes on each run of the program, so figures can be compared.
  QRandomGenerator generator(7);
  for (char& byte : bytes) byte = static_cast<char>(generator.bounded(256));
  return QStringLiteral(
             R"({"type":"blob_download","suggestedFileName":"big.bin","mimeType":"a/b","dataUrl":"%1%2"})")
      .arg(header, QString::fromLatin1(bytes.toBase64()));
}

// Takes a copy because it sorts the values, and needs at least one. The goal is held against the
// worst round, not the median: of 7 rounds the median is the fourth value, the worst the seventh.
void report(const char* name, std::vector<double> values, const bench::Goal& goal) {
  std::sort(values.begin(), values.end());
  std::printf("%-28s median %8.2f %s   worst %8.2f %s   %s\n", name, values[values.size() / 2], goal.unit,
              values.back(), goal.unit, bench::goalNote(values.back(), goal).c_str());
}

void benchFileMessage() {
  const QString message = largestFileMessage();
  std::vector<double> times;
  std::vector<double> added;
  for (int round = 0; round < 7; ++round) {
    // The message is already in memory here, so its own size is not counted as added.
    const double before = residentMegabytes();
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    // The content lives to the end of the round, so it is released before the next round takes its
    // starting size.
    const PageMessage::Content content = PageMessage::read(message);
    times.push_back(timer.nsecsElapsed() / 1e6);
    added.push_back(peakMegabytes() - before);
    if (!std::holds_alternative<PageFile>(content)) std::printf("The message was not read as a file!\n");
  }
  report("file message read", times, {150, "ms"});
  report("file message peak added", added, {120, "MB"});
}

void benchRightClick() {
  QWidget window;
  window.resize(1200, 800);
  window.show();
  // Lets the window finish showing, so that this work does not fall into the first timed round.
  QApplication::processEvents();
  ContextMenuActions actions;
  actions.onOpenLink = [](const QString&) {};
  actions.onOpenInNewTab = [](const QString&) {};
  actions.onOpenInBackgroundTab = [](const QString&) {};
  actions.onOpenInPrivateTab = [](const QString&) {};
  actions.onDownload = [](const QString&, const std::optional<QString>&) {};
  actions.onShare = [](const QString&, const std::optional<QString>&) {};
  const ContextMenuTarget target{ContextMenuType::link, QStringLiteral("A link with a title"),
                                 QStringLiteral("https://example.com/path/file.pdf"), std::nullopt,
                                 std::nullopt};
  std::vector<double> times;
  for (int round = 0; round < 15; ++round) {
    QElapsedTimer timer;
    timer.start();
    auto* content = new ContextMenuSheet(target, {}, actions, {});
    auto* sheet = new varnel::design::BottomSheet(&window, content, 0.5);
    sheet->open();
    QApplication::processEvents();
    // repaint() paints at once instead of queueing an update, so the painting lies inside the
    // measured time.
    content->repaint();
    times.push_back(timer.nsecsElapsed() / 1e6);
    // Taking the sheet down is not timed, and the events it leaves are handled here so that the
    // next round does not pay for them.
    delete sheet;
    QApplication::processEvents();
  }
  report("right-click menu, sheet built to first paint (click path not timed)", times, {50, "ms"});
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchFileMessage();
  benchRightClick();
  return 0;
}
