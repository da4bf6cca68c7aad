/*
 * Shows a package's license texts in one read-only, fixed-width view under a header with the
 * package's name; the constructor does all the work and keeps no copy of the package.
 */
#include "varnel/pages/settings/license_text_page.h"

#include "varnel/browser/widgets/page_kit/varnel_page_header.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace varnel::pages {

LicenseTextPage::LicenseTextPage(const app::LicensePackage& package, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings-license-text-page"));
  setAutoFillBackground(true);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(new browser::VarnelPageHeader(package.name, {}, this));
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("settings-license-text"));
  text_->setReadOnly(true);
  text_->setFrameShape(QFrame::NoFrame);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // A rule of 72 dashes with blank lines around it stands between neighbouring texts, so two texts
  // get one rule and a single text gets none.
  text_->setPlainText(
      package.texts.join(QStringLiteral("\n\n") + QString(72, QChar(u'─')) + QStringLiteral("\n\n")));
  text_->setAccessibleName(package.name + QStringLiteral(" license"));
  page->addWidget(text_, 1);
}

}  // namespace varnel::pages
