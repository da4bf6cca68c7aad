// The settings page must be built, and switch from one category to another, within 50 ms; a keystroke
// in its search must filter the categories within 5 ms. Preferences live in a temporary folder.

#include "bench_goal.h"
#include "foundation/provider_container.h"
#include "varnel/pages/settings/settings_page.h"
#include "varnel/pages/settings/settings_shell.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace {

// Every benchmark reads and writes only a temporary folder.
QTemporaryDir& profileFolder() {
  // The folder is made on the first call and removed when the program ends; later calls set the
  // same two variables again. Call this before making a ProviderContainer, so that whatever the
  // container reads already finds the temporary paths.
  static QTemporaryDir folder;
  qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/data")).toUtf8());
  return folder;
}

// The benchmarks declare the container before the page, so the page is destroyed first.
std::unique_ptr<varnel::pages::SettingsPage> openPage(foundation::ProviderContainer& container) {
  auto page = std::make_unique<varnel::pages::SettingsPage>(container, varnel::browser::SiteDataCommands{},
                                                            [](varnel::browser::InternalPage) {});
  page->resize(1280, 800);
  page->show();
  return page;
}

void BM_BuildSettingsPage(benchmark::State& state) {
  profileFolder();
  foundation::ProviderContainer container;
  bench::runAgainstGoal(state, {50}, [&] {
    // The page is destroyed at the end of the lambda, so each round pays for taking it down as
    // well as building it.
    auto page = openPage(container);
    benchmark::DoNotOptimize(page.get());
  });
}
BENCHMARK(BM_BuildSettingsPage)->Unit(benchmark::kMillisecond);

void BM_SelectCategory(benchmark::State& state) {
  profileFolder();
  foundation::ProviderContainer container;
  auto page = openPage(container);
  const QStringList ids{QStringLiteral("appearance"), QStringLiteral("privacy"), QStringLiteral("downloads"),
                        QStringLiteral("intelligence")};
  int next = 0;
  bench::runAgainstGoal(state, {50}, [&] {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent returns only after the widget has handled the key, so the switch happens inside
    // the round. The ids must match the object names of the navigation entries. They are taken in
    // turn, so no round selects the category of the round before.
    QApplication::sendEvent(
        page->findChild<QWidget*>(QStringLiteral("settings-nav-") + ids[next++ % ids.size()]), &enter);
  });
}
BENCHMARK(BM_SelectCategory)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
  profileFolder();
  foundation::ProviderContainer container;
  auto page = openPage(container);
  QLineEdit* field = page->shell()->searchField();
  const QStringList queries{QStringLiteral("t"), QStringLiteral("th"), QStringLiteral("the"),
                            QStringLiteral("them")};
  int next = 0;
  // The text goes t, th, the, them and back to t. It differs from the round before each time,
  // which matters because QLineEdit signals a change only when the text is a new one.
  bench::runAgainstGoal(state, {5}, [&] { field->setText(queries[next++ % queries.size()]); });
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
