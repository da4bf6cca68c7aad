#pragma once

#include "app_container.h"
#include "event_wait.h"
#include "foundation/clock.h"
#include "foundation/provider_container.h"
#include "run_task.h"
#include "temp_dir.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_platform/clipboard.h"
#include "varnel_platform/fake_clipboard.h"
#include "varnel_platform/fake_save_file_chooser.h"
#include "varnel_platform/fake_share_sheet.h"
#include "varnel_platform/fake_url_launcher.h"
#include "varnel_platform/save_file_chooser.h"
#include "varnel_platform/share_sheet.h"
#include "varnel_platform/url_launcher.h"

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>

namespace test {

// A library page pushed on a page stack over an empty root, with the app's storage in memory and the
// platform's clipboard, share sheet, save dialog and launcher replaced by fakes.
class LibraryPageTest : public TempDirTest {
 protected:
  LibraryPageTest() {
    app_.installOn(container_);
    container_.overrideWith(varnel::platform::clipboardProvider, [clipboard = clipboard_](foundation::Ref&) {
      return std::static_pointer_cast<varnel::platform::Clipboard>(clipboard);
    });
    container_.overrideWith(varnel::platform::shareSheetProvider, [share = share_](foundation::Ref&) {
      return std::static_pointer_cast<varnel::platform::ShareSheet>(share);
    });
    container_.overrideWith(varnel::platform::saveFileChooserProvider,
                            [chooser = chooser_](foundation::Ref&) {
                              return std::static_pointer_cast<varnel::platform::SaveFileChooser>(chooser);
                            });
    container_.overrideWith(varnel::platform::urlLauncherProvider, [launcher = launcher_](foundation::Ref&) {
      return std::static_pointer_cast<varnel::platform::UrlLauncher>(launcher);
    });
    stack_.setRoot(new QWidget);
    stack_.resize(900, 700);
    stack_.show();
  }

  using Closed = std::shared_ptr<std::optional<std::optional<QString>>>;

  // Pushes the page; `result()` holds what it closed with once it has. The answer goes to a holder of
  // its own: a page of an earlier test may answer after that test has ended.
  template <typename Page>
  Page* push(Page* page) {
    closed_ = std::make_shared<std::optional<std::optional<QString>>>();
    [](QCoro::Task<std::optional<QString>> push, Closed closed) -> QCoro::Task<> {
      *closed = co_await std::move(push);
    }(stack_.push(page), closed_);
    QTest::qWait(0);
    return page;
  }

  bool pageClosed() {
    return QTest::qWaitFor([this] { return closed_->has_value(); }, test::kEventWaitMs);
  }
  std::optional<QString> result() const { return closed_->value_or(std::nullopt); }

  // The open question box named `key`, once it shows.
  static QMessageBox* question(const QString& key) {
    QMessageBox* box = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          box = qApp->findChild<QMessageBox*>(key);
          if (!box) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
              if (widget->objectName() == key && widget->isVisible())
                box = qobject_cast<QMessageBox*>(widget);
            }
          }
          return box != nullptr && box->isVisible();
        },
        test::kEventWaitMs);
    return box;
  }

  static void answer(QMessageBox* box, bool confirm) {
    ASSERT_NE(box, nullptr);
    if (confirm) {
      box->findChild<QPushButton*>(box->objectName() + QStringLiteral("-confirm"))->click();
    } else {
      box->reject();
    }
  }

  // A drag by `dx` pixels with the left button held from `from` (the middle of `row` when not given),
  // then the release.
  static void drag(QWidget* row, int dx, std::optional<QPoint> from = std::nullopt) {
    const QPoint start = from.value_or(QPoint(row->width() / 2, row->height() / 2));
    auto send = [row](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
      QMouseEvent event(type, QPointF(at), QPointF(row->mapToGlobal(at)),
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(row, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
      send(QEvent::MouseMove, start + QPoint(dx * step / 4, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::NoButton);
  }

  static QString shownMessage(QWidget* page) {
    auto* bar = page->findChild<varnel::design::MessageBar*>();
    return bar ? bar->shownText() : QString();
  }

  AppContainer app_;
  foundation::ProviderContainer container_;
  std::shared_ptr<varnel::platform::FakeClipboard> clipboard_ =
      std::make_shared<varnel::platform::FakeClipboard>();
  std::shared_ptr<varnel::platform::FakeShareSheet> share_ =
      std::make_shared<varnel::platform::FakeShareSheet>(false);
  std::shared_ptr<varnel::platform::FakeSaveFileChooser> chooser_ =
      std::make_shared<varnel::platform::FakeSaveFileChooser>();
  std::shared_ptr<varnel::platform::FakeUrlLauncher> launcher_ =
      std::make_shared<varnel::platform::FakeUrlLauncher>();
  varnel::design::PageStack stack_;
  Closed closed_ = std::make_shared<std::optional<std::optional<QString>>>();
};

}  // namespace test
