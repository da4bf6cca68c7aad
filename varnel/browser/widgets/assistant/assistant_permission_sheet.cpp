/*
 * Lays out the permission question that covers the assistant: the target, the facts, the
 * descriptions and the two answers. The constructor takes its wording from permissionSheetContent
 * and builds the widgets once, so another request needs another sheet. All of it sits in body_
 * inside a scroll area, which lets contentHeight measure the full question and a short window
 * scroll it. The sheet neither closes itself nor remembers an answer; the buttons just call the
 * closures it was given.
 */
#include "varnel/browser/widgets/assistant/assistant_permission_sheet.h"

#include "varnel/browser/agent/permission_facts.h"
#include "varnel/browser/widgets/assistant/assistant_look.h"
#include "varnel/browser/widgets/assistant/permission_sheet_rules.h"
#include "varnel/browser/widgets/olvek_ai_icon.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/site_icon.h"
#include "varnel_design/kit/elided_label.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

constexpr int kRadius = 28;

// A globe: where the site's own icon is not shown.
class GlobeGlyph : public QWidget {
 public:
  explicit GlobeGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(30, 30); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(page_kit::muted(this), 1.6));
    // The globe is 20 by 20 inside the 30 by 30 widget, which leaves room for the pen at the
    // edges.
    const QRectF box = QRectF(rect()).adjusted(5, 5, -5, -5);
    painter.drawEllipse(box);
    // Taking 28 percent off each side, 5.6 of 20, leaves an ellipse 8.8 wide that reads as the
    // globe's meridian.
    painter.drawEllipse(box.adjusted(box.width() * 0.28, 0, -box.width() * 0.28, 0));
    painter.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
  }
};

// A hairline in the theme's quiet outline colour: a plain frame line takes the text colour, white on
// dark. With a radius it rounds a box, without it it is a divider.
class Outline : public QWidget {
 public:
  Outline(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A divider fills its whole area, so its thickness is the height its creator fixes.
    if (radius_ == 0) {
      painter.fillRect(rect(), page_kit::outline(this));
      return;
    }
    painter.setPen(QPen(page_kit::outline(this), 1));
    // The half-pixel inset centres the one-pixel pen inside the widget; on the bare edge half the
    // line would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
  }

 private:
  double radius_;
};

// Addresses and file names are shown whole, however long: a line may break after their punctuation.
QString breakable(const QString& text) {
  QString out;
  // The extra eighth is only an estimate that saves reallocations; text with more punctuation
  // still grows the string as needed.
  out.reserve(text.size() + text.size() / 8);
  for (const QChar unit : text) {
    out.append(unit);
    // U+200B is a zero-width space: it allows a line break without showing anything. "a.b/c" grows
    // from 5 to 7 characters, so the result is for display and no longer equals the address
    // itself.
    if (unit == u'.' || unit == u'/' || unit == u'-' || unit == u'_') out.append(QChar(0x200B));
  }
  return out;
}

QWidget* detailRow(const QString& name, const QString& label, const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(name);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(2);
  column->addWidget(page_kit::plainLabel(label, 16, QFont::Medium, row));
  QLabel* body = page_kit::plainLabel(text, 14, QFont::Normal, row);
  // Wrapping makes the row's height depend on its width, which is why contentHeight has to ask for
  // a height at a given width.
  body->setWordWrap(true);
  page_kit::setMuted(body);
  column->addWidget(body);
  return row;
}

// What will happen, one fact a line with its name beside it, so that the answer stays in sight on a
// short window.
QWidget* factsTable(const QList<PermissionFact>& facts, QWidget* parent) {
  auto* table = new QWidget(parent);
  table->setObjectName(QStringLiteral("assistant-permission-facts"));
  auto* grid = new QGridLayout(table);
  grid->setContentsMargins(0, 10, 0, 4);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(6);
  // Only the text column takes spare width, so the names keep their natural width and the texts
  // start on one line.
  grid->setColumnStretch(1, 1);
  for (qsizetype i = 0; i < facts.size(); ++i) {
    const int row = static_cast<int>(i);
    // Top alignment keeps the name beside the first line when its text wraps over several.
    grid->addWidget(page_kit::plainLabel(facts.at(i).label, 14, QFont::Medium, table), row, 0, Qt::AlignTop);
    QLabel* text = page_kit::plainLabel(breakable(facts.at(i).text), 14, QFont::Normal, table);
    text->setWordWrap(true);
    page_kit::setMuted(text);
    grid->addWidget(text, row, 1, Qt::AlignTop);
  }
  return table;
}

}  // namespace

AssistantPermissionSheet::AssistantPermissionSheet(const AssistantPermissionRequest& request,
                                                   services::FaviconSource* favicons,
                                                   std::function<void()> deny, std::function<void()> allow,
                                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("assistant-permission-sheet"));
  const PermissionSheetContent content = permissionSheetContent(request);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The body follows the viewport's width, so long text wraps instead of running out sideways,
  // where no scroll bar would reach it.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* body = new QWidget(scroll);
  body->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 10, 24, 20);
  column->setSpacing(0);

  auto* handle = new QFrame(body);
  handle->setFixedSize(38, 4);
  handle->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 0.5); border-radius: 2px;"));
  column->addWidget(handle, 0, Qt::AlignHCenter);
  column->addSpacing(16);

  auto* heading = new QHBoxLayout();
  heading->setSpacing(12);
  heading->addWidget(new OlvekAiIcon(28, body), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  QLabel* title = page_kit::plainLabel(QStringLiteral("Allow agent action?"), 20, QFont::DemiBold, body);
  title->setObjectName(QStringLiteral("assistant-permission-title"));
  titles->addWidget(title);
  QLabel* subtitle = page_kit::plainLabel(content.subtitle, 14, QFont::Normal, body);
  subtitle->setObjectName(QStringLiteral("assistant-permission-subtitle"));
  subtitle->setWordWrap(true);
  page_kit::setMuted(subtitle);
  titles->addWidget(subtitle);
  heading->addLayout(titles, 1);
  column->addLayout(heading);
  column->addSpacing(16);

  auto* target = new Outline(8, body);
  target->setObjectName(QStringLiteral("assistant-permission-target"));
  auto* targetRow = new QHBoxLayout(target);
  targetRow->setContentsMargins(12, 10, 12, 10);
  targetRow->setSpacing(12);
  if (content.showSiteIcon) {
    // The dark flag is read once, while the sheet is built, so this line does not follow a theme
    // change during the question.
    auto* icon = new SiteIcon(favicons, content.targetUrl, 30, assistant_look::isDark(this), target);
    icon->setObjectName(QStringLiteral("assistant-permission-site-icon"));
    targetRow->addWidget(icon);
  } else {
    targetRow->addWidget(new GlobeGlyph(target));
  }
  auto* name = new design::ElidedLabel(content.targetName, 2, target);
  name->setObjectName(QStringLiteral("assistant-permission-target-name"));
  targetRow->addWidget(name, 1);
  column->addWidget(target);
  column->addSpacing(12);

  auto* divider = new Outline(0, body);
  divider->setFixedHeight(1);
  column->addWidget(divider);
  // The facts come before the assistant's own description, so they are the first thing read below
  // the target.
  column->addWidget(factsTable(content.facts, body));
  column->addWidget(detailRow(QStringLiteral("assistant-permission-action"),
                              QStringLiteral("The assistant’s description"), content.assistantText, body));
  column->addWidget(detailRow(QStringLiteral("assistant-permission-text"), QStringLiteral("Permission"),
                              content.permissionText, body));
  column->addSpacing(12);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* denyButton = new TextButton(QStringLiteral("Deny"), body);
  denyButton->setObjectName(QStringLiteral("assistant-permission-deny"));
  auto* allowButton = new FilledButton(QStringLiteral("Allow once"), body);
  allowButton->setObjectName(QStringLiteral("assistant-permission-allow"));
  buttons->addWidget(denyButton);
  buttons->addWidget(allowButton);
  column->addLayout(buttons);
  deny_ = denyButton;
  allow_ = allowButton;
  // Each lambda owns its closure, and with the sheet as context the connection ends when the sheet
  // goes. Both closures must be set, since an empty one would throw on the click.
  connect(denyButton, &QAbstractButton::clicked, this, [deny = std::move(deny)] { deny(); });
  connect(allowButton, &QAbstractButton::clicked, this, [allow = std::move(allow)] { allow(); });

  // The body is handed over with its layout complete, so the scroll area sizes it from the
  // finished content.
  scroll->setWidget(body);
  outer->addWidget(scroll);
  body_ = body;
}

int AssistantPermissionSheet::contentHeight(int width) const {
  // Narrower widths wrap into more lines and give a larger height, so the result holds only for
  // the width asked; the host asks again on each resize. The body's margins are included, and the
  // size hint serves only a layout whose height does not depend on width.
  return body_->hasHeightForWidth() ? body_->heightForWidth(width) : body_->sizeHint().height();
}

void AssistantPermissionSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const QRectF box = rect();
  // The shape reaches 28 pixels below the widget, where its lower corners are clipped: a sheet 300
  // high paints a shape 328 high, so only the top corners look round and the bottom meets the
  // window edge square.
  path.addRoundedRect(box.adjusted(0, 0, 0, kRadius), kRadius, kRadius);
  painter.fillPath(path, page_kit::surface(this));
}

void AssistantPermissionSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // With the focus on "Deny" at each showing, a key that presses the focused button refuses;
  // allowing takes a deliberate move to the other button.
  deny_->setFocus(Qt::OtherFocusReason);
}

}  // namespace varnel::browser
