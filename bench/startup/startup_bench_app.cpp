#include "engine/app_entry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

// The app of the start-up benchmark: one web view filling the window. It writes the wall-clock time of
// the window's first paint on screen ("first-frame MS") and of the page's load event ("load MS") to the file
// named by the first argument, loads the page named by the second, and ends the program after the load.
namespace {

void record(const QString& path, const char* what) {
  QFile file(path);
  if (file.open(QIODevice::Append | QIODevice::Text)) {
    file.write(QByteArray(what) + ' ' + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '\n');
  }
}

class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QString resultPath, QObject* parent)
      : QObject(parent), resultPath_(std::move(resultPath)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_ && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isVisible()) {
      seen_ = true;
      record(resultPath_, "first-frame");
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QString resultPath_;
  bool seen_ = false;
};

}  // namespace

extern "C" int varnel_app_main(engine::EngineContext* context) {
  if (context->arguments().size() != 2) {
    return 2;
  }
  const QString resultPath = context->arguments().at(0);
  QWidget* root = context->view();
  // The first paint of any widget of the shown window is the first frame on screen.
  QCoreApplication::instance()->installEventFilter(new FirstPaint(resultPath, root));
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  // Like the browser, which opens its tabs after the first frame, the web view comes after it.
  const QString pagePath = context->arguments().at(1);
  context->firstFrame().onFirstFrame([root, layout, resultPath, pagePath] {
    auto* page = new QWebEngineView(root);
    layout->addWidget(page);
    QObject::connect(page, &QWebEngineView::loadFinished, page, [resultPath](bool ok) {
      record(resultPath, ok ? "load" : "load-failed");
      QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    });
    page->load(QUrl::fromLocalFile(pagePath));
  });
  context->firstFrame().markDrawn();
  return 0;
}
