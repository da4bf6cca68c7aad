/*
 * Builds a scrolling page of explanations with one button, and runs the request to open child
 * mode. A press starts a coroutine that asks the service for its status and opens child mode only
 * if the device both supports and secures it. Any other outcome ends in one message on the page's
 * bar. The coroutine may still be waiting when the page is destroyed, so it works on its
 * parameters and not on `this`.
 */
#include "varnel/pages/family_settings_page.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"
#include "varnel/services/family_mode_service.h"
#include "varnel_design/icons/account_glyphs.h"
#include "varnel_design/kit/message_bar.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::pages {

FamilySettingsPage::FamilySettingsPage(services::FamilyModeService& family, QWidget* parent)
    : QWidget(parent), family_(family) {
  setObjectName(QStringLiteral("family-settings-page"));
  setAutoFillBackground(true);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(new browser::VarnelPageHeader(QStringLiteral("Family browsing"), {}, this));

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the list follow the viewport's width, which the word-wrapped paragraphs need to break
  // their lines instead of scrolling sideways.
  scroll->setWidgetResizable(true);
  auto* list = new QWidget(scroll);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(20, 12, 20, 24);
  column->setSpacing(12);
  QLabel* heading =
      browser::page_kit::plainLabel(QStringLiteral("A space for your child"), 22, QFont::DemiBold, list);
  heading->setWordWrap(true);
  column->addWidget(heading);
  for (const QString& text :
       {QStringLiteral(
            "Parents approve websites and use the device screen lock to change settings or leave child "
            "mode. Keep the device PIN private from children. This lock is a device control, not "
            "legal parental consent."),
        QStringLiteral(
            "Child mode uses separate website storage. It has no accounts, cloud AI, voice, search "
            "suggestions or history. It supports approved reading sites; scripts, forms and popups are "
            "disabled. Parents should review each site for the child’s age and supervise because "
            "website content can change.")}) {
    QLabel* paragraph = browser::page_kit::plainLabel(text, 15, QFont::Normal, list);
    paragraph->setWordWrap(true);
    column->addWidget(paragraph);
  }
  column->addSpacing(8);
  open_ = new browser::FilledButton(QStringLiteral("Open child mode"), list);
  open_->setObjectName(QStringLiteral("family-open-child-mode"));
  open_->setLeadingGlyph([](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintAccountGlyph(painter, design::AccountGlyph::family, box, color);
  });
  connect(open_, &QAbstractButton::clicked, this, [this] { openChildMode(); });
  column->addWidget(open_, 0, Qt::AlignLeft);
  // Takes up the spare height, so on a tall window the text and button stay at the top.
  column->addStretch(1);
  scroll->setWidget(list);
  page->addWidget(scroll, 1);
  messages_ = new design::MessageBar(this);
}

void FamilySettingsPage::openChildMode() {
  // The lambda captures nothing on purpose: captures live in the closure, which is gone once this
  // method returns, while parameters are kept in the coroutine's frame. `family` is kept as a
  // reference only, so the service must outlive the run.
  auto run = [](services::FamilyModeService& family, foundation::async::LifetimeToken life,
                QPointer<design::MessageBar> messages) -> QCoro::Task<> {
    // Turns true only after `open` has completed. An unsupported device, a missing lock and a
    // standard exception from either call therefore all lead to the same message.
    bool opened = false;
    try {
      const services::FamilyModeStatus status = co_await family.status();
      if (status.childModeSupported && status.childModeSecured) {
        co_await family.open(true);
        opened = true;
      }
    } catch (const std::exception&) {
      opened = false;
    }
    // The page can go away during either wait, so its lifetime token and the bar's pointer are
    // checked before the bar is used.
    if (!opened && life && messages) {
      messages->queue().show(kUnavailable, design::MessageQueue::kLong);
    }
  };
  foundation::spawn(run(family_, life_.token(), messages_),
                    QStringLiteral("family settings: open child mode"));
}

}  // namespace varnel::pages
