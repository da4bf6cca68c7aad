/*
 * Checks how an answer in Markdown is split into the body to show, the links found in it and the
 * links listed as its sources. Each row gives the answer and the three expected results, with link
 * lists flattened to text by listed. The parse is run twice on the same answer, so a result that
 * depended on what was read before would show up. A last test covers AnswerLink by itself: which
 * addresses make a link, and what its domain is.
 */
#include "commands_test_support.h"

#include "varnel/agent/answer_link_presentation.h"

using varnel::agent::AnswerLink;
using varnel::agent::AnswerLinkPresentation;

namespace {

// "title <url>" per link, one per line.
QString listed(const QList<AnswerLink>& links) {
  QStringList lines;
  for (const AnswerLink& link : links) lines << link.title + QStringLiteral(" <") + link.url + u'>';
  // An empty list joins to empty text, which is how a row says that no links are expected.
  return lines.join(u'\n');
}

struct LinkCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores; GoogleTest rejects others.
  const char* name;
  const char* answer;
  const char* body;
  const char* links;
  const char* sourceLinks;
};

class AnswerLinks : public ::testing::TestWithParam<LinkCase> {};

// The three results belong together: a link line taken out of the body has to turn up in one of
// the lists, or the reader loses it.
TEST_P(AnswerLinks, SplitsBodyLinksAndSources) {
  const LinkCase& c = GetParam();
  const AnswerLinkPresentation parsed = AnswerLinkPresentation::parse(QString::fromUtf8(c.answer));
  EXPECT_EQ(parsed.body, QString::fromUtf8(c.body));
  EXPECT_EQ(listed(parsed.links), QString::fromUtf8(c.links));
  EXPECT_EQ(listed(parsed.sourceLinks), QString::fromUtf8(c.sourceLinks));
  // A streamed answer is read again with each piece: lines read before give the same result.
  const AnswerLinkPresentation again = AnswerLinkPresentation::parse(QString::fromUtf8(c.answer));
  EXPECT_EQ(again.body, parsed.body);
  EXPECT_EQ(listed(again.links), listed(parsed.links));
  EXPECT_EQ(listed(again.sourceLinks), listed(parsed.sourceLinks));
}

// A list item or line that is nothing but a link leaves the body; a link inside a sentence stays
// there and is listed too. A "Sources" section goes whole, heading included, only when it holds
// links alone: in sectionWithText the words "see above" keep the heading, and its links count as
// ordinary ones. One address is listed once, under its first title, so duplicatesKeepFirstTitle
// gives "One" and not "Two". Links in code and images are not listed, nor are mailto links or
// addresses with a user name.
INSTANTIATE_TEST_SUITE_P(
    Rows, AnswerLinks,
    ::testing::Values(
        LinkCase{"sourcesSection",
                 "Kettles boil water.\n\n## Sources\n- [Boil](https://a.example/boil)\n\n* "
                 "[Kettle](https://www.b.example/k)\n",
                 "Kettles boil water.\n", "",
                 "Boil <https://a.example/boil>\nKettle <https://www.b.example/k>"},
        LinkCase{"sectionWithText",
                 "Answer.\nSources\n- [A](https://a.example)\nsee above\n- https://b.example/x",
                 "Answer.\nSources\nsee above", "A <https://a.example>\nb.example <https://b.example/x>", ""},
        LinkCase{"linksHeadingBold",
                 "Intro\n**Links:**\n1. <https://www.c.example/p>\n2) https://d.example\n# Next\ntext",
                 "Intro\n# Next\ntext", "c.example <https://www.c.example/p>\nd.example <https://d.example>",
                 ""},
        LinkCase{"headingsThatAreNot",
                 "Source\n- [A](https://a.example)\nFurther reading\n- [B](https://b.example)",
                 "Source\nFurther reading", "A <https://a.example>\nB <https://b.example>", ""},
        LinkCase{"sectionEndsAtHeading",
                 "## Sources\n- [A](https://a.example)\n## More\n[B](https://b.example) inline",
                 "## More\n[B](https://b.example) inline", "B <https://b.example>", "A <https://a.example>"},
        LinkCase{
            "fencedCode",
            "```js\nfetch('[x](https://a.example)')\n- https://b.example\n```\nafter [C](https://c.example)",
            "```js\nfetch('[x](https://a.example)')\n- https://b.example\n```\nafter [C](https://c.example)",
            "C <https://c.example>", ""},
        LinkCase{"longerFenceClosesOnlyWithLongerRun",
                 "~~~~\n~~~\n[A](https://a.example)\n~~~~~\n[B](https://b.example) x",
                 "~~~~\n~~~\n[A](https://a.example)\n~~~~~\n[B](https://b.example) x",
                 "B <https://b.example>", ""},
        LinkCase{"unclosedFence", "```\n[A](https://a.example) x", "```\n[A](https://a.example) x", "", ""},
        LinkCase{"indentedCode", "    [A](https://a.example)\n\t<https://b.example>",
                 "    [A](https://a.example)\n\t<https://b.example>", "", ""},
        LinkCase{"inlineCodeSpan", "Use `[A](https://a.example)` then [B](https://b.example).",
                 "Use `[A](https://a.example)` then [B](https://b.example).", "B <https://b.example>", ""},
        LinkCase{"imagesUserInfoMailto",
                 "![logo](https://a.example/l.png) and [Mail](mailto:me@x.example) and "
                 "[Spy](https://u:p@c.example)\n"
                 "[Spy](https://u:p@c.example)",
                 "![logo](https://a.example/l.png) and [Mail](mailto:me@x.example) and "
                 "[Spy](https://u:p@c.example)\n"
                 "[Spy](https://u:p@c.example)",
                 "", ""},
        LinkCase{"duplicatesKeepFirstTitle",
                 "[One](https://a.example/x) and <https://a.example/x>\n- [Two](https://a.example/x)",
                 "[One](https://a.example/x) and <https://a.example/x>", "One <https://a.example/x>", ""},
        LinkCase{"bareWwwLink", "Read this:\nhttps://www.news.example/story\n", "Read this:\n",
                 "news.example <https://www.news.example/story>", ""},
        LinkCase{"noLinks", "Line one\r\n\nLine three\n", "Line one\r\n\nLine three\n", "", ""},
        LinkCase{"sourcesInCodeIsNotASection", "```\n## Sources\n```\n- [A](https://a.example)",
                 "```\n## Sources\n```", "A <https://a.example>", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerLink, DomainDropsOnlyALeadingWww) {
  EXPECT_EQ(AnswerLink::make(QStringLiteral("https://www.Shop.example/k"), QStringLiteral("K"))->domain(),
            QStringLiteral("shop.example"));
  // Here "www" stands in the middle of the host. Dropping it would show "paypal.com", a different
  // site from the one the link opens.
  EXPECT_EQ(AnswerLink::make(QStringLiteral("https://paypal.www.com/login"), QString())->domain(),
            QStringLiteral("paypal.www.com"));
  // An address without a host has no domain to show, so no link is made of it.
  EXPECT_FALSE(AnswerLink::make(QStringLiteral("https:///nohost"), QString()).has_value());
}

}  // namespace
