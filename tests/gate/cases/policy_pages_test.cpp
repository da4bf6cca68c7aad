/*
 * Checks the terms, privacy and generic policy pages against the texts in PolicyTexts, through
 * real widgets, key presses and mouse clicks. Copying is tested by selecting whole blocks of a
 * page's document, pressing Ctrl+C and reading the application clipboard back, so the page must be
 * shown and its block layout known. The other tests cover closing a pushed page and the message
 * shown when a provider's link cannot be opened. What follows a click may arrive later, so those
 * tests wait on a condition with a time limit.
 */
#include "event_wait.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"
#include "varnel/pages/browser_product_policy_page.h"
#include "varnel/pages/policy_texts.h"
#include "varnel/pages/privacy_policy_page.h"
#include "varnel/pages/selectable_text.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_platform/fake_url_launcher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

using varnel::pages::PolicyTexts;
using varnel::pages::PrivacyPolicyPage;
using varnel::pages::SelectableText;

// Selects from the start of block `from` to the end of block `to` and copies, as Ctrl+C would.
void selectAndCopy(SelectableText* text, int from, int to) {
  QTextCursor cursor(text->document()->findBlockByNumber(from));
  const QTextBlock last = text->document()->findBlockByNumber(to);
  // A block's length counts its closing separator, so one is taken off: the selection ends after
  // the last character of `to` and the copy gains no trailing newline.
  cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
  text->setTextCursor(cursor);
  text->setFocus();
  QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
}

TEST(PolicyPagesTest, AProductPolicyPageWithoutSectionsShowsOnlyItsTitleBar) {
  varnel::pages::BrowserProductPolicyPage page("Empty policy", {});
  // Without sections there is no text widget at all, so text() can be null and a caller has to
  // check it.
  EXPECT_EQ(page.text(), nullptr);
  auto* header = page.findChild<varnel::browser::VarnelPageHeader*>();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->titleLabel()->text(), "Empty policy");
}

TEST(PolicyPagesTest, APushedPageOffersABackButtonThatClosesItAndTheRootHasNone) {
  varnel::design::PageStack stack;
  auto* root = new varnel::pages::BrowserProductPolicyPage("Root", {});
  stack.setRoot(root);
  stack.resize(700, 600);
  // isVisible() is true only when every ancestor is shown; with the stack hidden, the root's check
  // would pass for nothing and the pushed page's would fail.
  stack.show();
  EXPECT_FALSE(root->findChild<varnel::browser::VarnelPageHeader*>()->backButton()->isVisible());

  auto* page = new varnel::pages::TermsOfServicePage;
  bool closed = false;
  // The task and the flag are parameters, not captures: the coroutine keeps its parameters across
  // the suspension, while captures would die with this temporary lambda. `done` refers to
  // `closed`, which turns true only when the pushed page's task finishes.
  [](QCoro::Task<std::optional<QString>> push, bool& done) -> QCoro::Task<> {
    co_await std::move(push);
    done = true;
  }(stack.push(page), closed);
  QWidget* back = page->findChild<varnel::browser::VarnelPageHeader*>()->backButton();
  ASSERT_TRUE(back->isVisible());
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, test::kEventWaitMs));
  EXPECT_EQ(stack.depth(), 0);
}

TEST(PolicyPagesTest, TermsSelectedAcrossSectionsCopyAsPlainTextInOrder) {
  varnel::pages::TermsOfServicePage page;
  page.resize(700, 900);
  page.show();
  ASSERT_NE(page.text(), nullptr);
  const auto& sections = PolicyTexts::termsOfService();
  ASSERT_EQ(sections.size(), 5);
  // Blocks: heading, paragraph, heading, paragraph... select the first two sections.
  selectAndCopy(page.text(), 0, 3);
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_FALSE(copied->hasHtml());
  // Blocks 0 to 3 match these four strings only while the first section has a single paragraph; a
  // second one would move the next heading to block 3.
  EXPECT_EQ(copied->text(), QStringList({sections[0].heading, sections[0].paragraphs[0], sections[1].heading,
                                         sections[1].paragraphs[0]})
                                .join('\n'));
}

TEST(PolicyPagesTest, PrivacyPolicyShowsEachSectionAsACardOfItsParagraphs) {
  PrivacyPolicyPage page(std::make_shared<varnel::platform::FakeUrlLauncher>());
  const QList<int> counts{2, 4, 3, 2, 5, 4, 6, 3, 3, 3, 2, 2};
  const auto& sections = PolicyTexts::privacyPolicy();
  ASSERT_EQ(sections.size(), counts.size());
  ASSERT_EQ(page.sectionTexts().size(), counts.size());
  for (qsizetype i = 0; i < counts.size(); ++i) {
    EXPECT_EQ(sections[i].paragraphs.size(), counts[i]) << sections[i].heading.toStdString();
    // One block per paragraph means the heading is not part of the card's document, unlike on the
    // terms page, so block numbers here equal paragraph indexes.
    EXPECT_EQ(page.sectionTexts()[i]->document()->blockCount(), counts[i]);
  }
  // Twelve sections and the providers' card.
  EXPECT_EQ(page.findChildren<varnel::browser::BrowserSettingsCard*>().size(), 13);
  QStringList providers;
  for (const auto& notice : PolicyTexts::providers()) providers << notice.name;
  EXPECT_EQ(providers, QStringList({"OpenAI", "Anthropic", "Google", "Groq", "Sarvam AI", "Brave Search",
                                    "DuckDuckGo", "Wikimedia"}));
}

TEST(PolicyPagesTest, PrivacyPolicyTextSelectedAcrossTwoParagraphsCopiesBoth) {
  PrivacyPolicyPage page(std::make_shared<varnel::platform::FakeUrlLauncher>());
  page.resize(900, 1000);
  page.show();
  // Blocks 1 and 2 are the second and third of this section's four paragraphs.
  selectAndCopy(page.sectionTexts()[1], 1, 2);
  const auto& paragraphs = PolicyTexts::privacyPolicy()[1].paragraphs;
  EXPECT_EQ(QGuiApplication::clipboard()->text(), paragraphs[1] + '\n' + paragraphs[2]);
}

TEST(PolicyPagesTest, AProviderRowOpensItsPolicyOutsideAndSaysSoWhenRefused) {
  const struct {
    bool launches;
    QString message;
  } cases[] = {{true, ""}, {false, PrivacyPolicyPage::kOpenFailed}};
  for (const auto& c : cases) {
    auto launcher = std::make_shared<varnel::platform::FakeUrlLauncher>(c.launches);
    PrivacyPolicyPage page(launcher);
    page.resize(900, 800);
    page.show();
    const auto rows = page.findChildren<varnel::pages::ProviderNoticeRow*>();
    ASSERT_EQ(rows.size(), 8);
    rows[2]->click();
    // The launcher records the link even when it refuses, so this wait serves both cases, and
    // front() below needs a list that is not empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher->opened().isEmpty(); }, test::kEventWaitMs));
    EXPECT_EQ(launcher->opened().front(), PolicyTexts::providers()[2].link);
    if (c.message.isEmpty()) {
      // A message that must not appear gives nothing to wait for, so a quiet spell passes before
      // the check.
      QTest::qWait(test::kQuietWaitMs);
      EXPECT_EQ(page.messages()->shownText(), QString());
    } else {
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return page.messages()->shownText() == c.message; }, test::kEventWaitMs));
    }
  }
}

}  // namespace
