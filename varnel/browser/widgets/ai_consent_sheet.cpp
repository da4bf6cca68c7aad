/*
 * Asks the user whether content may be sent to OLVEK, and passes the reply on. forNeed turns the
 * kind of content into the wording plus a flag for files, and the constructor lays these out as a
 * column of icon, title, explanation and buttons. Clicks leave as signals: answered carries true
 * or false, while privacyDetailsRequested is no answer. The constructor connects nothing that
 * closes the sheet or stores the choice, so that falls to the receiver.
 */
#include "varnel/browser/widgets/ai_consent_sheet.h"

#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel_design/icons/account_glyphs.h"

#include <QLabel>
#include <QVBoxLayout>

namespace varnel::browser {

ConsentSheetTexts ConsentSheetTexts::forNeed(ConsentNeed need, const std::optional<QString>& fileName) {
  switch (need) {
    // A missing name, or one of spaces only, gives "The selected document will be sent to OLVEK…";
    // with "report.pdf" the sentence starts with that name. The closing true sets forFile, which
    // selects the document icon.
    case ConsentNeed::file: {
      const QString name =
          fileName && !fileName->trimmed().isEmpty() ? *fileName : QStringLiteral("The selected document");
      return {QStringLiteral("Use this file with OLVEK?"),
              name + QStringLiteral(" will be sent to OLVEK to read its text for your request."),
              QStringLiteral("Use this file"), true};
    }
    case ConsentNeed::selectedText:
      return {
          QStringLiteral("Use this text with OLVEK?"),
          QStringLiteral("The text you selected will be sent to OLVEK with your request. You can turn this "
                         "off in Privacy Center."),
          QStringLiteral("Use selected text"), false};
    // none shares the page context wording, so each need yields a complete set of texts. Without a
    // default label, compilers that check enum switches can warn when a new need is not handled
    // here.
    case ConsentNeed::pageContext:
    case ConsentNeed::none:
      break;
  }
  return {
      QStringLiteral("Let OLVEK use page context?"),
      QStringLiteral("OLVEK will receive relevant page text and URLs while helping with browser tasks. You "
                     "can turn this off in Privacy Center."),
      QStringLiteral("Allow page context"), false};
}

AiConsentSheet::AiConsentSheet(const ConsentSheetTexts& texts, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ai-consent-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 4, 24, 20);
  column->setSpacing(10);
  const design::AccountGlyph glyph =
      texts.forFile ? design::AccountGlyph::document : design::AccountGlyph::sparkle;
  auto* icon = new PaintedIcon(
      [glyph, this](QPainter& painter, const QRectF& box, const QColor&) {
        // The colour passed in is ignored; the primary colour is looked up from the sheet at each
        // paint instead of being fixed at construction.
        design::paintAccountGlyph(painter, glyph, box, page_kit::primary(this));
      },
      36, std::nullopt, this);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  QLabel* title = page_kit::plainLabel(texts.title, 22, QFont::DemiBold, this);
  title->setObjectName(QStringLiteral("ai-consent-title"));
  title->setAlignment(Qt::AlignHCenter);
  title->setWordWrap(true);
  column->addWidget(title);
  // A file name comes from outside: shown as plain text like everything here.
  QLabel* explanation = page_kit::plainLabel(texts.explanation, 14, QFont::Normal, this);
  explanation->setObjectName(QStringLiteral("ai-consent-explanation"));
  explanation->setAlignment(Qt::AlignHCenter);
  explanation->setWordWrap(true);
  column->addWidget(explanation);
  auto* details = new TextButton(QStringLiteral("Privacy details"), this);
  details->setObjectName(QStringLiteral("ai-consent-details"));
  // Asking for details leaves the question open: answered is not emitted here.
  connect(details, &QAbstractButton::clicked, this, &AiConsentSheet::privacyDetailsRequested);
  column->addWidget(details, 0, Qt::AlignHCenter);
  auto* allow = new FilledButton(texts.allow, this);
  allow->setObjectName(QStringLiteral("ai-consent-allow"));
  connect(allow, &QAbstractButton::clicked, this, [this] { emit answered(true); });
  column->addWidget(allow);
  auto* later = new TextButton(QStringLiteral("Not now"), this);
  later->setObjectName(QStringLiteral("ai-consent-not-now"));
  // Declining is reported as an explicit false, so the receiver can tell a refusal from a question
  // not yet answered.
  connect(later, &QAbstractButton::clicked, this, [this] { emit answered(false); });
  column->addWidget(later, 0, Qt::AlignHCenter);
}

}  // namespace varnel::browser
