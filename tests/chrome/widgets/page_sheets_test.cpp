/*
 * Checks the dialog that clears browsing data, the context menu sheet and the rows of the page
 * information sheet. The dialog is built with different offers, and its boxes, button and
 * selection() are then read back before and after toggling. The menu's callbacks write into one
 * shared list, which shows their order. Many children are looked up by object name, so renaming
 * one in a widget breaks the lookup here.
 */
#include "varnel/browser/widgets/clear_browsing_data_dialog.h"
#include "varnel/browser/widgets/context_menu_sheet.h"
#include "varnel/browser/widgets/page_info_sheet.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using varnel::browser::ClearBrowsingDataDialog;
using varnel::browser::ContextMenuSheet;
using varnel::browser::ContextMenuTarget;
using varnel::browser::ContextMenuType;

QStringList names(const QList<QCheckBox*>& boxes) {
  QStringList out;
  for (const QCheckBox* box : boxes) out << box->text();
  return out;
}

// The order of the boxes is checked as well as their texts. Only browsing history and recent
// searches start ticked, so what is harder to get back, such as cookies or conversations, has to
// be chosen by hand.
TEST(ClearBrowsingDataDialogTest, DefaultsAndOrderWithEverythingOffered) {
  ClearBrowsingDataDialog dialog(true, true, std::nullopt);
  EXPECT_EQ(names(dialog.checkBoxes()),
            (QStringList{"Browsing history", "Recent searches", "Download history", "AI conversations",
                         "Agent safety records", "Cookies", "Cached files", "Website storage"}));
  const varnel::app::BrowsingDataSelection s = dialog.selection();
  EXPECT_TRUE(s.browsingHistory && s.recentSearches);
  EXPECT_FALSE(s.downloadHistory || s.aiConversations || s.cookies || s.cachedFiles || s.agentSafetyRecords ||
               s.websiteStorage);
  // No scope was passed to the constructor, so the subtitle falls back to its general wording.
  auto* scope = dialog.findChild<QLabel*>(QStringLiteral("websiteStorage-subtitle"));
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->text(), QStringLiteral("The displayed regular browser storage scope."));

  // With nothing ticked there is nothing to clear and the button goes off; a single tick brings it
  // back.
  for (QCheckBox* box : dialog.checkBoxes()) box->setChecked(false);
  EXPECT_FALSE(dialog.clearButton()->isEnabled());
  dialog.findChild<QCheckBox*>(QStringLiteral("agentSafetyRecords"))->setChecked(true);
  EXPECT_TRUE(dialog.clearButton()->isEnabled());
  EXPECT_TRUE(dialog.selection().agentSafetyRecords);
}

TEST(ClearBrowsingDataDialogTest, WithoutARegularEngineOrStorageClearing) {
  ClearBrowsingDataDialog dialog(false, false, ClearBrowsingDataDialog::kRegularStorageScope);
  // One box fewer than with everything offered. The boxes for cookies and cached files are still
  // there, but disabled and with the reason beneath.
  EXPECT_EQ(dialog.checkBoxes().size(), 7);
  auto* cookies = dialog.findChild<QCheckBox*>(QStringLiteral("cookies"));
  EXPECT_FALSE(cookies->isEnabled());
  EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("cachedFiles"))->isEnabled());
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("cookies-subtitle"))->text(),
            QStringLiteral("Unavailable until a regular webpage is open."));
  // Disabling a box stops the user, not a call to setChecked, so the box can end up ticked.
  // selection() must therefore leave out what is unavailable instead of trusting the tick alone.
  cookies->setChecked(true);
  EXPECT_FALSE(dialog.selection().cookies);
  EXPECT_FALSE(dialog.selection().websiteStorage);
}

TEST(ContextMenuSheetTest, ShowsANoteWithoutItemsAndClosesBeforeActing) {
  // A selection of nothing but spaces counts as no text, so no row is offered and the note takes
  // their place.
  const ContextMenuSheet empty(ContextMenuTarget{ContextMenuType::text, std::nullopt, std::nullopt,
                                                 std::nullopt, QStringLiteral("   ")},
                               {}, {}, {});
  EXPECT_TRUE(empty.rows().isEmpty());
  auto* note = empty.findChild<QLabel*>(QStringLiteral("context-menu-empty"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), ContextMenuSheet::kNoActions);

  QStringList order;
  varnel::browser::ContextMenuActions actions;
  actions.onReload = [&] { order << QStringLiteral("reload"); };
  ContextMenuSheet page(
      ContextMenuTarget{ContextMenuType::page, QStringLiteral("T"), QStringLiteral("https://a.test/"),
                        std::nullopt, std::nullopt},
      [&] { order << QStringLiteral("close"); }, actions,
      [&](const QString& text, const QString& message) { order << text + u'|' + message; });
  // The sheet closes before the action runs, so whatever the action opens or reloads does not meet
  // the sheet still in the way. Copying reports its text and message through the last callback,
  // also after the close.
  page.row(QStringLiteral("Reload"))->click();
  page.row(QStringLiteral("Copy page address"))->click();
  EXPECT_EQ(order, (QStringList{"close", "reload", "close", "https://a.test/|Page address copied"}));
}

// An empty title shows as a dash, so the row is never blank, and the connection text follows the
// scheme of the address.
TEST(PageInfoSheetTest, RowsForATab) {
  using Rows = varnel::browser::PageInfoSheet::Rows;
  EXPECT_EQ(varnel::browser::PageInfoSheet::rowsFor(QString(), QStringLiteral("http://a.test/"), true),
            (Rows{{"Title", "—"},
                  {"URL", "http://a.test/"},
                  {"Connection", "Not secure (HTTP)"},
                  {"Private tab", "Yes"}}));
  // Row 2, counted from 0, is the connection.
  EXPECT_EQ(
      varnel::browser::PageInfoSheet::rowsFor(QStringLiteral("A"), QStringLiteral("https://a.test/"), false)
          .at(2)
          .second,
      QStringLiteral("Secure (HTTPS)"));
}

}  // namespace
