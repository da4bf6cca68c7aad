/*
 * Gives names full of ampersands and tags to a group chooser, a bookmark overflow menu and an
 * attachment chip, and checks that the user would read each name unchanged.
 */
#include "shown_text.h"
#include "varnel/browser/widgets/assistant/attachment_chip.h"
#include "varnel/browser/widgets/bookmark_bar.h"
#include "varnel/browser/widgets/tab_group_dialogs.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Names that Qt would otherwise read as a shortcut mark or as markup.
const QString kNames[] = {QStringLiteral("R&D"), QStringLiteral("Tom &amp; Jerry"),
                          QStringLiteral("<b>x</b> & y"), QStringLiteral("&&&")};

TEST(PlainOutsideTextTest, GroupNamesShowAsTheyAreInTheGroupChooser) {
  for (const QString& name : kNames) {
    const varnel::browser::AddToGroupDialog dialog({{QStringLiteral("g1"), name}}, std::nullopt);
    const auto* row = dialog.findChild<QPushButton*>(QStringLiteral("group-row"));
    ASSERT_NE(row, nullptr);
    // Qt takes a lone ampersand in button text as the shortcut mark, so R&D set raw would be drawn
    // as RD. That is why the drawn text is compared, not text() itself.
    EXPECT_EQ(test::shownButtonText(row->text()), name);
  }
}

TEST(PlainOutsideTextTest, HiddenBookmarksAndAttachmentNamesShowAsTheyAre) {
  for (const QString& name : kNames) {
    varnel::browser::BookmarkBar bar([](const QString&) {});
    QList<varnel::Bookmark> marks;
    // All eleven share one name, so the check below holds whichever bookmark the menu lists first.
    for (int i = 0; i < 11; ++i)
      marks.append({QString::number(i), QStringLiteral("https://a.test/%1").arg(i), name});
    bar.setBookmarks(marks);
    ASSERT_NE(bar.overflowButton(), nullptr);
    EXPECT_EQ(test::shownButtonText(bar.overflowButton()->menu()->actions().first()->text()), name);

    const varnel::browser::AttachmentChip chip(name, [] {});
    const auto* label = chip.findChild<QLabel*>(QStringLiteral("assistant-attachment-name"));
    ASSERT_NE(label, nullptr);
    // Qt guesses whether a tooltip is rich text, so a raw name with bold tags would lose them on
    // screen.
    EXPECT_EQ(test::shownToolTip(label->toolTip()), name);
  }
}

}  // namespace
