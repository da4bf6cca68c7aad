#include "varnel/pages/help_page.h"
#include "library_page_fixture.h"
#include "varnel/pages/help_action_tile.h"
#include "varnel_core/build_info.h"

#include <gtest/gtest.h>

namespace {

using varnel::pages::HelpPage;
using varnel::pages::HelpReport;

class HelpPageTest : public test::LibraryPageTest {};

TEST_F(HelpPageTest, AReportNobodyTakesTellsWhereToWrite) {
  launcher_->setAnswer(false);
  HelpPage* page = push(new HelpPage(container_));
  page->sendReport(HelpReport::Kind::bug);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shownMessage(page).isEmpty(); }));
  EXPECT_EQ(shownMessage(page), QStringLiteral("No email app is set up on this device. Write to ") +
                                    varnel::BuildInfo::supportEmail() +
                                    QStringLiteral(", or use \"Copy diagnostic info\"."));
  ASSERT_EQ(launcher_->opened().size(), 1);
  EXPECT_EQ(launcher_->opened()[0],
            HelpReport::mailLink(HelpReport::Kind::bug, varnel::BuildInfo::supportEmail()));
}

TEST_F(HelpPageTest, CopyPutsThePlainDiagnosticsAndExpandableTilesOpenAndClose) {
  HelpPage* page = push(new HelpPage(container_));
  page->copyDiagnostics();
  EXPECT_EQ(clipboard_->text(), QStringLiteral("VARNEL 1.0.6+7\nPlatform: Linux\n"));
  EXPECT_EQ(shownMessage(page), HelpPage::kCopied);
  auto* howTo = page->findChild<varnel::pages::HelpActionTile*>();
  ASSERT_TRUE(howTo->isExpandable());
  EXPECT_FALSE(howTo->entriesView()->isVisible());
  QTest::mouseClick(howTo, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(howTo->entriesView()->isVisible());
  QTest::mouseClick(howTo, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_FALSE(howTo->entriesView()->isVisible());
}

}  // namespace
