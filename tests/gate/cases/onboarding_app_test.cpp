#include "varnel_app/onboarding_app.h"
#include "app_container.h"
#include "drawn_texts.h"
#include "event_wait.h"
#include "run_task.h"
#include "varnel/app/appearance_settings_notifier.h"
#include "varnel/pages/onboarding_page.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

QCoro::Task<void> completeNothing() { co_return; }

// The sizes each text of the first step is drawn at.
QMap<QString, QList<int>> drawnSizes(QWidget& screen) {
  test::DrawnTexts drawn(screen.size());
  screen.render(&drawn);
  return drawn.sizes();
}

// Onboarding speaks at the text size the user chose, as the browser does: a stored 130 % draws every
// text of a step 1.3 times its size, the title 45 px at 100 % and 59 px at 130 %.
TEST(OnboardingAppTest, EveryTextIsDrawnAtTheStoredTextSize) {
  const struct {
    double stored;
    int title;
    int body;
    int footer;
  } cases[] = {{1.0, 45, 16, 12}, {1.3, 59, 21, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    test::AppContainer app;
    test::runTask(app.prefs.setDouble(
        QString::fromLatin1(varnel::app::AppearanceSettingsNotifier::kTextScaleKey), c.stored));
    foundation::ProviderContainer container;
    app.installOn(container);
    {
      varnel::app::OnboardingApp onboarding(container, completeNothing, {});
      onboarding.resize(1280, 720);
      onboarding.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&onboarding, test::kEventWaitMs));
      test::runTask(container.read(varnel::app::appearanceSettingsProvider)->ready());
      QCoreApplication::processEvents();
      const QMap<QString, QList<int>> sizes = drawnSizes(onboarding);
      EXPECT_EQ(sizes.value(u"A fresh space"_s), QList<int>{c.title});
      EXPECT_EQ(sizes.value(u"A calmer browser for everything"_s), QList<int>{c.body});
      EXPECT_EQ(sizes.value(u"AI requests you send are processed by OLVEK Cloud."_s), QList<int>{c.footer});
    }
    container.dispose();
  }
}

}  // namespace
