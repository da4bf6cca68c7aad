/*
 * Checks the help from two sides: two tests drive the page against a fake launcher and a fake
 * clipboard, and one reads the help texts without a page. The text test builds the browser menu,
 * the assistant's row and the privacy switches to learn their real labels, then looks up each
 * quoted name among them. A renamed control that the help still quotes by its old name therefore
 * fails here.
 */
#include "varnel/pages/help_page.h"
#include "event_wait.h"
#include "library_page_fixture.h"
#include "varnel/browser/widgets/browser_menu.h"
#include "varnel/browser/widgets/browser_menu_row.h"
#include "varnel/pages/help_action_tile.h"
#include "varnel/pages/help_texts.h"
#include "varnel/pages/privacy_center_rules.h"
#include "varnel/services/omnibox_rows.h"
#include "varnel_core/build_info.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using varnel::pages::HelpPage;
using varnel::pages::HelpReport;

class HelpPageTest : public test::LibraryPageTest {};

TEST_F(HelpPageTest, AReportNobodyTakesTellsWhereToWrite) {
  // The launcher turns the link down, which leads to the message with the address; it still
  // records the one attempt, checked below.
  launcher_->setAnswer(false);
  HelpPage* page = push(new HelpPage(container_));
  page->sendReport(HelpReport::Kind::bug);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shownMessage(page).isEmpty(); }, test::kEventWaitMs));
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
  // Written out in full, so a new version number or another platform has to be changed here too.
  EXPECT_EQ(clipboard_->text(), QStringLiteral("VARNEL 1.0.6+7\nPlatform: Linux\n"));
  EXPECT_EQ(shownMessage(page), HelpPage::kCopied);
  auto* howTo = page->findChild<varnel::pages::HelpActionTile*>();
  ASSERT_TRUE(howTo->isExpandable());
  EXPECT_FALSE(howTo->entriesView()->isVisible());
  // A point near the top-left corner, because the default is the middle, which moves when the tile
  // grows.
  QTest::mouseClick(howTo, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(howTo->entriesView()->isVisible());
  QTest::mouseClick(howTo, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_FALSE(howTo->entriesView()->isVisible());
}

// The labels of the controls the help may name: the browser menu's rows (with "More tools" open), the
// address list's row for the assistant and the privacy center's switches.
QStringList controlLabels() {
  varnel::browser::BrowserMenu menu;
  varnel::browser::BrowserMenuInputs inputs;
  inputs.hasWebPage = true;
  menu.setInputs(inputs);
  menu.setMoreToolsOpen(true);
  QStringList labels;
  for (const auto* row : menu.findChildren<varnel::browser::BrowserMenuRow*>()) labels.append(row->label());
  labels.append(varnel::services::OmniboxRows::askVarnelRow(QStringLiteral("x")).title);
  for (const auto& toggle : varnel::pages::PrivacyCenterRules::switches()) labels.append(toggle.label);
  return labels;
}

TEST(HelpTextsTest, EveryControlTheHelpQuotesIsOneTheAppShows) {
  const QStringList labels = controlLabels();
  const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
  int named = 0;
  for (const auto& entry : varnel::pages::HelpTexts::howTo() + varnel::pages::HelpTexts::questions()) {
    for (const QRegularExpressionMatch& match : quoted.globalMatch(entry.text)) {
      const QString name = match.captured(1);
      ++named;
      // The quoted name may be just the beginning of a label, but in the same case.
      EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(),
                              [&](const QString& label) { return label.startsWith(name); }))
          << entry.heading.toStdString() << ": " << name.toStdString();
    }
  }
  // Without this floor, texts that quote nothing would pass with nothing checked.
  EXPECT_GE(named, 3);
}

}  // namespace
