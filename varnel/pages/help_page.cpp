/*
 * Builds the help page and carries out what its tiles ask for. The constructor puts a header above
 * a scrolling list; two tiles open to show answers, and the others call sendReport or
 * copyDiagnostics when clicked. A report becomes a mailto link that a coroutine hands to the
 * platform's launcher, and the page speaks up only when that fails, while copying is confirmed at
 * once. Both kinds of message go to one message bar, so a launch result that arrives late has to
 * check first that the page still exists.
 */
#include "varnel/pages/help_page.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"
#include "varnel/browser/widgets/page_kit/varnel_section_header.h"
#include "varnel/pages/help_action_tile.h"
#include "varnel/pages/help_texts.h"
#include "varnel/pages/library_page_support.h"
#include "varnel_core/build_info.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_platform/clipboard.h"
#include "varnel_platform/url_launcher.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

// The arguments are taken by value, so the coroutine owns them across the suspension and the
// launcher stays alive even if the page closes meanwhile.
QCoro::Task<void> launchReport(std::shared_ptr<platform::UrlLauncher> launcher, QUrl link,
                               foundation::async::LifetimeToken life, QPointer<design::MessageBar> messages) {
  bool opened = false;
  try {
    opened = co_await launcher->openUrl(std::move(link));
  } catch (const std::exception&) {
    // A launcher that throws is treated like one that returns false, so both lead to the same
    // message below.
    opened = false;
  }
  // The page may have closed during the wait, so the lifetime token and the bar are both tested
  // before use; with either gone the failure passes unreported.
  if (!opened && life && messages) messages->queue().show(HelpPage::unavailableText());
}

QWidget* buildInfoCard(QWidget* parent) {
  auto* card = new QWidget(parent);
  card->setObjectName(QStringLiteral("help-build-info"));
  auto* grid = new QGridLayout(card);
  grid->setContentsMargins(16, 8, 16, 8);
  // The labels' column is 118 px wide, or as wide as its longest label at a larger text size; the values
  // take the rest.
  grid->setColumnMinimumWidth(0, 118);
  grid->setColumnStretch(1, 1);
  const QList<QPair<QString, QString>> lines = {{QStringLiteral("Browser version"), BuildInfo::kVersion},
                                                {QStringLiteral("Platform"), BuildInfo::kPlatform},
                                                {QStringLiteral("Support"), BuildInfo::supportEmail()}};
  // The counter is both list index and grid row, so a fact added to the list gets its own line
  // without other changes.
  for (int row = 0; row < lines.size(); ++row) {
    QLabel* label = browser::page_kit::plainLabel(lines[row].first, 13, QFont::Normal, card);
    browser::page_kit::setMuted(label);
    grid->addWidget(label, row, 0);
    QLabel* value = browser::page_kit::plainLabel(lines[row].second, 13, QFont::Medium, card);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    grid->addWidget(value, row, 1);
  }
  return card;
}

}  // namespace

HelpPage::HelpPage(foundation::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      clipboard_(container.read(platform::clipboardProvider)),
      launcher_(container.read(platform::urlLauncherProvider)) {
  setObjectName(QStringLiteral("help-page"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new browser::VarnelPageHeader(QStringLiteral("Help & Feedback"), {}, this));
  column->addWidget(buildList(), 1);
  // Created after the header and the list, which puts it above them in Qt's stacking order. The
  // tiles made in buildList read this member through `this` at the time of a click, when it is
  // already set.
  messages_ = new design::MessageBar(this);
}

QString HelpPage::unavailableText() {
  return QStringLiteral("No email app is set up on this device. Write to ") + BuildInfo::supportEmail() +
         QStringLiteral(", or use \"Copy diagnostic info\".");
}

QWidget* HelpPage::buildList() {
  // scrollingColumn fills in this pointer, and the two helpers below capture it by reference, so
  // that call has to come before their first use.
  QVBoxLayout* list = nullptr;
  QScrollArea* scroll = scrollingColumn(list, this);
  scroll->setObjectName(QStringLiteral("help-list"));
  QWidget* inner = scroll->widget();
  auto section = [&](const QString& text) { list->addWidget(new browser::VarnelSectionHeader(text, inner)); };
  auto tile = [&](HelpActionTile::Content content) {
    list->addWidget(new HelpActionTile(std::move(content), inner));
  };
  section(QStringLiteral("GET HELP"));
  // Entries make a tile expandable, so its action stays empty; the report and feedback tiles do
  // the reverse, with no entries and an action to run. The values follow the field order of
  // Content.
  tile({LibraryGlyph::book,
        QStringLiteral("How to use VARNEL"),
        QStringLiteral("Tabs, search, the AI panel, downloads and privacy controls."),
        HelpTexts::howTo(),
        {},
        std::nullopt});
  tile({LibraryGlyph::question,
        QStringLiteral("Frequently asked questions"),
        std::nullopt,
        HelpTexts::questions(),
        {},
        std::nullopt});
  section(QStringLiteral("REPORT A PROBLEM"));
  tile({LibraryGlyph::bug,
        QStringLiteral("Something is broken"),
        QStringLiteral("Send a report with the details needed to reproduce it."),
        {},
        [this] { sendReport(HelpReport::Kind::bug); },
        std::nullopt});
  tile({LibraryGlyph::trendDown,
        QStringLiteral("A page does not work"),
        QStringLiteral("Report a page that renders incorrectly or will not load."),
        {},
        [this] { sendReport(HelpReport::Kind::page); },
        std::nullopt});
  section(QStringLiteral("SEND FEEDBACK"));
  tile({LibraryGlyph::chat,
        QStringLiteral("Send feedback"),
        QStringLiteral("Tell us what would make the browser better."),
        {},
        [this] { sendReport(HelpReport::Kind::feedback); },
        std::nullopt});
  tile({LibraryGlyph::copy,
        QStringLiteral("Copy diagnostic info"),
        QStringLiteral("Version, engine and platform, for pasting into a report."),
        {},
        [this] { copyDiagnostics(); },
        QStringLiteral("copy")});
  section(QStringLiteral("ABOUT THIS BUILD"));
  list->addWidget(buildInfoCard(inner));
  list->addSpacing(24);
  // The stretch takes up spare height, so a short list stays at the top instead of spreading out.
  list->addStretch(1);
  return scroll;
}

void HelpPage::sendReport(HelpReport::Kind kind) {
  foundation::spawn(launchReport(launcher_, HelpReport::mailLink(kind, BuildInfo::supportEmail()),
                                 life_.token(), messages_),
                    QStringLiteral("Sending a report"));
}

void HelpPage::copyDiagnostics() {
  clipboard_->setText(BuildInfo::diagnosticText());
  messages_->queue().show(kCopied, design::MessageQueue::kLong);
}

}  // namespace varnel::pages
