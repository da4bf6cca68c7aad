/*
 * Shows the privacy policy as a scrolling page: a draft chip, a version note, a card for each
 * policy section and a last card of provider rows. The wording of the sections and providers comes
 * from PolicyTexts. A click on a provider row reaches openProvider, which starts a coroutine that
 * asks the launcher to open the link and reports a failure in the message bar. That coroutine may
 * outlive the page, so it carries its own copies of what it needs and checks that the page still
 * exists before showing anything.
 */
#include "varnel/pages/privacy_policy_page.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/widgets/page_kit/browser_page_scaffold.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/pages/policy_texts.h"
#include "varnel/pages/selectable_text.h"
#include "varnel_design/icons/account_glyphs.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/plain_text.h"
#include "varnel_design/kit/text_scale.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

// Captures the glyph by value, so the returned painter can be kept and called long after this
// function has returned. Box and colour arrive with each call.
browser::IconPainter glyph(design::AccountGlyph which) {
  return [which](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintAccountGlyph(painter, which, box, color);
  };
}

// The "Pending final legal review" chip: a document glyph and the words on a faint accent pill, drawn
// in the current accent whenever it changes.
class DraftChip : public QWidget {
 public:
  static inline const QString kText = QStringLiteral("Pending final legal review");

  explicit DraftChip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("privacy-policy-draft-chip"));
    setAccessibleName(kText);
    setFont(design::TextScale::font(this, 12.5, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

  // The width adds up the layout that paintEvent draws: 10 before the glyph, 16 for it, 6 of gap,
  // the words, then 12 at the end. The words start at 10 + 16 + 6 = 32, the x used there, so the
  // two must change together. The height is at least 26: a font 14 high gives 24 and is raised to
  // 26, one 20 high gives 30.
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    return {10 + 16 + 6 + metrics.horizontalAdvance(kText) + 12, std::max(26, metrics.height() + 10)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = browser::page_kit::primary(this);
    QColor tint = accent;
    tint.setAlphaF(0.1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    // A radius of half the height makes the ends full half circles at whatever height the font
    // asks for.
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    design::paintAccountGlyph(painter, design::AccountGlyph::document,
                              QRectF(10, (height() - 16) / 2.0, 16, 16), accent);
    painter.setPen(accent);
    painter.setFont(font());
    painter.drawText(QRect(32, 0, width() - 32, height()), Qt::AlignVCenter | Qt::AlignLeft, kText);
  }
};

}  // namespace

// A button whose visible content is a SettingsRow laid over its whole surface. The button supplies
// clicks, focus and the background wash, while the row shows the name, the purpose and the icon.
ProviderNoticeRow::ProviderNoticeRow(const PrivacyProviderNotice& notice, QWidget* parent)
    : QAbstractButton(parent) {
  setObjectName(QStringLiteral("privacy-provider-row"));
  setText(notice.name);
  setToolTip(design::plainToolTip(notice.link.toString()));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  row_ = new browser::SettingsRow(nullptr, notice.name, notice.purpose,
                                  new browser::PaintedIcon(glyph(design::AccountGlyph::openInNew), 18), this);
  // The row covers the button completely, so mouse events have to pass through it for the button
  // to see hovering, presses and clicks.
  row_->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(row_);
}

QSize ProviderNoticeRow::sizeHint() const { return row_->sizeHint(); }

// Paints nothing at rest. Hover or keyboard focus gives a 5% wash of the primary colour and a
// press 10%. Qt paints children after their parent, so the wash lies beneath the row's text and
// icon.
void ProviderNoticeRow::paintEvent(QPaintEvent*) {
  if (!underMouse() && !hasFocus() && !isDown()) {
    return;
  }
  QPainter painter(this);
  QColor wash = browser::page_kit::primary(this);
  wash.setAlphaF(isDown() ? 0.1 : 0.05);
  painter.fillRect(rect(), wash);
}

PrivacyPolicyPage::PrivacyPolicyPage(std::shared_ptr<platform::UrlLauncher> launcher, QWidget* parent)
    : QWidget(parent), launcher_(std::move(launcher)) {
  setObjectName(QStringLiteral("privacy-policy-page"));
  setAutoFillBackground(true);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  // buildBody() runs here, before messages_ is set, so it must not use the message bar itself. The
  // click handlers it connects run later, when the bar exists.
  page->addWidget(new browser::BrowserPageScaffold(
      QStringLiteral("Privacy Policy"), QStringLiteral("Olvek Industries • Draft updated 4 November 2026"),
      glyph(design::AccountGlyph::policy), buildBody(), {}, this));
  // Created after the scaffold, which places it above the scaffold in the stacking order of the
  // page's children.
  messages_ = new design::MessageBar(this);
}

QWidget* PrivacyPolicyPage::buildBody() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("privacy-policy-list"));
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the list follow the width of the viewport instead of keeping its own size.
  scroll->setWidgetResizable(true);
  auto* list = new QWidget(scroll);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(20, 8, 20, 32);
  column->setSpacing(0);
  column->addWidget(new DraftChip(list), 0, Qt::AlignLeft);
  column->addSpacing(12);
  auto* version = new SelectableText(
      {{QStringLiteral(
            "Version 2026.11.04-draft.5. This draft describes the current app; required contacts and "
            "release processing commitments are still being verified."),
        13, QFont::Normal, 1.45, 0}},
      list);
  version->setObjectName(QStringLiteral("privacy-policy-version"));
  column->addWidget(version);
  column->addSpacing(20);
  for (const PrivacyPolicySection& section : PolicyTexts::privacyPolicy()) {
    QList<SelectableText::Block> paragraphs;
    for (const QString& paragraph : section.paragraphs) {
      paragraphs.append({paragraph, 14, QFont::Normal, 1.55, 12});
    }
    auto* padded = new QWidget;
    auto* inner = new QVBoxLayout(padded);
    inner->setContentsMargins(16, 14, 16, 2);
    auto* text = new SelectableText(paragraphs, padded);
    inner->addWidget(text);
    // Keeps the section texts in the order PolicyTexts gives them.
    sectionTexts_.append(text);
    column->addWidget(new browser::BrowserSettingsCard(section.heading, std::nullopt, {padded}, list));
  }
  auto* providers = new browser::BrowserSettingsCard(
      QStringLiteral("Third-party privacy documentation"),
      QStringLiteral(
          "Providers are used only for the enabled functionality described above. This list does not "
          "mean every provider receives every request."),
      {}, list);
  providers->setObjectName(QStringLiteral("privacy-policy-providers"));
  for (const PrivacyProviderNotice& notice : PolicyTexts::providers()) {
    auto* row = new ProviderNoticeRow(notice);
    // The link is copied into the handler because notice is a reference that ends with its loop
    // pass. Naming the page as context drops the connection when the page is destroyed.
    connect(row, &QAbstractButton::clicked, this, [this, link = notice.link] { openProvider(link); });
    providers->addRow(row);
  }
  column->addWidget(providers);
  // Takes up spare height, so the cards stay together at the top in a tall window.
  column->addStretch(1);
  // The scroll area takes ownership of the list here. Qt wants the list's layout in place before
  // this call, otherwise the list would not be visible.
  scroll->setWidget(list);
  return scroll;
}

void PrivacyPolicyPage::openProvider(const QUrl& link) {
  // The lambda captures nothing and takes everything as parameters. Parameters are stored in the
  // coroutine's frame, while captures would live in the local closure, which is gone once
  // openProvider returns and the coroutine is still waiting.
  auto open = [](std::shared_ptr<platform::UrlLauncher> launcher, QUrl url,
                 foundation::async::LifetimeToken life,
                 QPointer<design::MessageBar> messages) -> QCoro::Task<> {
    bool opened = false;
    try {
      // An exception from the launcher is treated like a refusal to open, so both lead to the same
      // message.
      opened = co_await launcher->openUrl(std::move(url));
    } catch (const std::exception&) {
      opened = false;
    }
    // The page may have been closed during the wait, so the lifetime token and the guarded pointer
    // are tested before the bar is used. In that case a failure passes without a message.
    if (!opened && life && messages) {
      messages->queue().show(kOpenFailed, design::MessageQueue::kLong);
    }
  };
  foundation::spawn(open(launcher_, link, life_.token(), messages_),
                    QStringLiteral("privacy policy provider link"));
}

}  // namespace varnel::pages
