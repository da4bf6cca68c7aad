/*
 * Lays out one extension's manifest as a scrolling column of labels. The constructor does all the
 * building in one pass: a heading, then sections for permissions, site access and the script, each
 * falling back to a muted sentence when it has nothing to show. The extension is not kept and the
 * labels are not updated afterwards, so a changed extension needs a new sheet. shownTexts reads
 * the texts back from the finished widgets and not from the manifest.
 */
#include "varnel/extensions/extension_details_sheet.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/extensions/extension_icon_badge.h"
#include "varnel/extensions/extension_page_rules.h"
#include "varnel_design/icons/tool_glyphs.h"
#include "varnel_design/kit/text_scale.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace varnel::extensions {

namespace {

// The text itself is put in capitals, not just its look, so "Permissions" reaches the label as
// "PERMISSIONS".
QLabel* sectionLabel(const QString& text, QWidget* parent) {
  QLabel* label = browser::page_kit::plainLabel(text.toUpper(), 12, QFont::Bold, parent);
  label->setObjectName(QStringLiteral("extension-details-section"));
  QFont font = label->font();
  // Absolute spacing adds 0.6 pixels between letters at any font size, so the gap does not grow
  // with the user's text size.
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  label->setFont(font);
  browser::page_kit::setMuted(label);
  return label;
}

QLabel* mutedLine(const QString& text, QWidget* parent) {
  QLabel* label = browser::page_kit::plainLabel(text, 13.5, QFont::Normal, parent);
  label->setWordWrap(true);
  browser::page_kit::setMuted(label);
  return label;
}

// Builds one permission as a tick beside its label and explanation. The words come from
// ExtensionPermissionInfo::of, so the sheet needs no case of its own for each permission.
QWidget* permissionLine(ExtensionPermission permission, QWidget* parent) {
  const ExtensionPermissionInfo info = ExtensionPermissionInfo::of(permission);
  auto* line = new QWidget(parent);
  line->setObjectName(QStringLiteral("extension-permission"));
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(12);
  auto* check = new browser::PaintedIcon(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintToolGlyph(painter, design::ToolGlyph::checkCircle, box, color);
      },
      20, browser::page_kit::primary(parent), line);
  // Top alignment keeps the tick beside the label when the explanation wraps over several lines.
  row->addWidget(check, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(browser::page_kit::plainLabel(info.label, 14, QFont::DemiBold, line));
  QLabel* explanation = browser::page_kit::plainLabel(info.description, 13, QFont::Normal, line);
  explanation->setWordWrap(true);
  browser::page_kit::setMuted(explanation);
  texts->addWidget(explanation);
  row->addLayout(texts, 1);
  return line;
}

// The script in a full-width monospace box.
class ScriptBox : public QLabel {
 public:
  ScriptBox(const QString& script, QWidget* parent) : QLabel(script, parent) {
    setObjectName(QStringLiteral("extension-script"));
    // A QLabel guesses its format by default, so a script with HTML tags in it could be rendered
    // as markup instead of shown as written.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The margins hold the text off the edges of the box, which paintEvent fills over the whole
    // widget.
    setContentsMargins(12, 10, 12, 10);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(design::TextScale::font(this, 11.5).pixelSize());
    setFont(mono);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::AlternateBase));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    // Ended before QLabel paints the text, since a widget can have only one active painter at a
    // time.
    painter.end();
    QLabel::paintEvent(event);
  }
};

}  // namespace

ExtensionDetailsSheet::ExtensionDetailsSheet(const VarnelExtension& extension, QWidget* parent)
    : QScrollArea(parent) {
  setObjectName(QStringLiteral("extension-details"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  const ExtensionManifest& manifest = extension.manifest;
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 8, 24, 24);
  column->setSpacing(8);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(14);
  heading->addWidget(new ExtensionIconBadge(manifest.icon, 48, body));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  QLabel* name = browser::page_kit::plainLabel(manifest.name, 20, QFont::Bold, body);
  name->setWordWrap(true);
  titles->addWidget(name);
  QLabel* version =
      browser::page_kit::plainLabel(ExtensionPageRules::versionLine(manifest), 13, QFont::Normal, body);
  browser::page_kit::setMuted(version);
  titles->addWidget(version);
  heading->addLayout(titles, 1);
  column->addLayout(heading);
  column->addSpacing(6);
  QLabel* description = browser::page_kit::plainLabel(manifest.description, 14, QFont::Normal, body);
  description->setWordWrap(true);
  column->addWidget(description);

  column->addSpacing(12);
  column->addWidget(sectionLabel(QStringLiteral("Permissions"), body));
  // The loop below adds nothing for an empty list, so the sentence and the permission lines never
  // appear together.
  if (manifest.permissions.isEmpty()) {
    column->addWidget(mutedLine(QStringLiteral("This extension requests no special permissions."), body));
  }
  for (const ExtensionPermission permission : manifest.permissions)
    column->addWidget(permissionLine(permission, body));

  column->addSpacing(12);
  column->addWidget(sectionLabel(QStringLiteral("Site access"), body));
  // One line comes back for each pattern: "*" and "example.com" show as "Every site you visit" and
  // "example.com".
  const QStringList sites = ExtensionPageRules::siteAccessLines(manifest.hostPermissions);
  if (sites.isEmpty()) column->addWidget(mutedLine(QStringLiteral("Runs on no sites."), body));
  for (const QString& site : sites) column->addWidget(mutedLine(site, body));

  column->addSpacing(12);
  column->addWidget(sectionLabel(QStringLiteral("What it runs"), body));
  // This test has to stay ahead of the dereference of contentScript, which may hold no script.
  if (manifest.hasRuntimeBehaviour()) {
    column->addWidget(new ScriptBox(manifest.contentScript->trimmed(), body));
  } else {
    column->addWidget(mutedLine(
        QStringLiteral("This extension declares no content script, so it does nothing on a page yet."),
        body));
  }
  column->addStretch(1);
  // Handed over last, since the scroll area needs the body's layout in place first; it owns the
  // body from here on.
  setWidget(body);
}

QStringList ExtensionDetailsSheet::shownTexts() const {
  QStringList texts;
  // The search goes through nested widgets too, so permission lines and the script box are
  // included. The order is that of the child widgets, so labels in the constructor must be created
  // in the order they are seen.
  for (const QLabel* label : widget()->findChildren<QLabel*>()) texts.append(label->text());
  return texts;
}

}  // namespace varnel::extensions
