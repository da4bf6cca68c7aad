/*
 * Builds the form for a user's own extension and turns what was typed into a manifest. Pressing
 * the button runs submit(), which puts the fields through ExtensionPageRules::addError and, when
 * no rule is broken, starts addAndReport as a coroutine. That coroutine awaits the add function
 * given to the constructor and ends in either the added signal or the error label. The label
 * serves both kinds of failure: a rule broken before the call and a refusal that comes back from
 * it.
 */
#include "varnel/extensions/add_extension_sheet.h"

#include "foundation/async/spawn.h"
#include "foundation/clock.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/kit/text_scale.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::extensions {

namespace {

// The dense, filled, borderless look of the sheet's fields.
void fillField(QWidget* field) {
  field->setAttribute(Qt::WA_MacShowFocusRect, false);
  // The palette colour is read once and written into the style sheet, so the field keeps this
  // shade until fillField runs on it again.
  field->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 10px; padding: 8px 10px;")
                           .arg(field->palette().color(QPalette::Base).name(QColor::HexArgb)));
}

// The parent supplies the text scale but is only the field's first parent: block() later moves the
// field into its holder.
QLineEdit* lineField(const QString& name, const QString& hint, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setPlaceholderText(hint);
  // A font of its own: a field with a style sheet keeps the font it had when the sheet was applied.
  field->setFont(design::TextScale::font(parent, 14));
  fillField(field);
  return field;
}

}  // namespace

AddExtensionSheet::AddExtensionSheet(Add add, QWidget* parent) : QWidget(parent), add_(std::move(add)) {
  setObjectName(QStringLiteral("add-extension-sheet"));
  auto* sheet = new QVBoxLayout(this);
  sheet->setContentsMargins(0, 0, 0, 24);
  sheet->setSpacing(10);
  // The fields scroll above the button where the window is too low for them at the user's text size.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("add-extension-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content follows the viewport's width, which the wrapped labels need as there is no
  // horizontal scroll bar.
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* fields = new QWidget(scroll);
  auto* column = new QVBoxLayout(fields);
  column->setContentsMargins(24, 8, 24, 0);
  column->setSpacing(10);
  // Labels made with the sheet as parent move into the scrolled widget when they are added to its
  // column.
  column->addWidget(browser::page_kit::plainLabel(QStringLiteral("Add an extension"), 20, QFont::Bold, this));
  QLabel* intro = browser::page_kit::plainLabel(
      QStringLiteral("The script you write runs on the sites you specify, and only while the extension is "
                     "enabled. It is stored on this device and never uploaded."),
      13, QFont::Normal, this);
  intro->setWordWrap(true);
  browser::page_kit::setMuted(intro);
  column->addWidget(intro);
  column->addSpacing(4);

  name_ = lineField(QStringLiteral("add-extension-name"), QStringLiteral("My highlighter"), this);
  description_ = lineField(QStringLiteral("add-extension-description"), QStringLiteral("What it does"), this);
  pattern_ = lineField(QStringLiteral("add-extension-pattern"),
                       QStringLiteral("* , example.com , or *.example.com"), this);
  // Starts as a valid pattern, so a form with only a name and a script filled in passes addError.
  pattern_->setText(QStringLiteral("*"));
  script_ = new QPlainTextEdit(this);
  script_->setObjectName(QStringLiteral("add-extension-script"));
  script_->setPlaceholderText(QStringLiteral("document.body.style.background = '#fafafa';"));
  // Tab moves to the next widget instead of typing a tab character, so the keyboard can leave the
  // script.
  script_->setTabChangesFocus(true);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(design::TextScale::font(this, 13).pixelSize());
  script_->setFont(mono);
  fillField(script_);
  // Fitted once by hand, because the event filter installed next only answers later font changes.
  fitScript();
  script_->installEventFilter(this);
  column->addWidget(block(QStringLiteral("Name"), name_));
  column->addWidget(block(QStringLiteral("Description (optional)"), description_));
  column->addWidget(block(QStringLiteral("Site pattern"), pattern_));
  column->addWidget(block(QStringLiteral("Content script (JavaScript)"), script_));

  error_ = browser::page_kit::plainLabel(QString(), 13, QFont::Normal, this);
  error_->setObjectName(QStringLiteral("add-extension-error"));
  error_->setWordWrap(true);
  QPalette colours = error_->palette();
  colours.setColor(QPalette::WindowText, browser::page_kit::error(this));
  error_->setPalette(colours);
  // While hidden, the label takes no room in the column.
  error_->hide();
  column->addWidget(error_);
  column->addStretch(1);
  scroll->setWidget(fields);
  // Comes after setWidget, which turns this property on for the widget it is given; set earlier,
  // it would be undone.
  fields->setAutoFillBackground(false);
  sheet->addWidget(scroll, 1);
  submit_ = new browser::FilledButton(QStringLiteral("Add extension"), this);
  submit_->setObjectName(QStringLiteral("add-extension-submit"));
  submit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(submit_, &QAbstractButton::clicked, this, [this] { submit(); });
  auto* action = new QHBoxLayout;
  action->setContentsMargins(24, 0, 24, 0);
  action->addWidget(submit_);
  sheet->addLayout(action);
}

// The script's own font follows the user's text size, and its height with it.
bool AddExtensionSheet::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed: the base class's answer is returned, so the script field still
  // handles its own font change.
  if (watched == script_ && event->type() == QEvent::FontChange) fitScript();
  return QWidget::eventFilter(watched, event);
}

void AddExtensionSheet::fitScript() {
  // A line spacing of 17 gives 17 * 6 + 24 = 126 pixels.
  script_->setFixedHeight(QFontMetrics(script_->font()).lineSpacing() * 6 + 24);
}

QWidget* AddExtensionSheet::block(const QString& label, QWidget* field) {
  auto* holder = new QWidget(this);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  QLabel* caption = browser::page_kit::plainLabel(label, 12.5, QFont::DemiBold, holder);
  caption->setBuddy(field);
  column->addWidget(caption);
  field->setParent(holder);
  column->addWidget(field);
  return holder;
}

QString AddExtensionSheet::shownError() const {
  // isVisibleTo leaves out whether the sheet itself is on screen, so an error set before the sheet
  // is shown still counts.
  return error_->isVisibleTo(this) ? error_->text() : QString();
}

void AddExtensionSheet::submit() {
  const AddExtensionFields fields{name_->text(), description_->text(), pattern_->text(),
                                  script_->toPlainText()};
  const std::optional<QString> error = ExtensionPageRules::addError(fields);
  error_->setText(error.value_or(QString()));
  // This also takes away the error of an earlier press once the form is valid.
  error_->setVisible(error.has_value());
  if (error) return;
  const ExtensionManifest manifest =
      ExtensionPageRules::manifestFor(fields, foundation::currentClock().now().microsecondsSinceEpoch());
  // The coroutine gets a guarded pointer and its own copies, because the sheet may be closed while
  // the add is under way.
  foundation::spawn(addAndReport(this, add_, manifest), QStringLiteral("Adding an extension"));
}

QCoro::Task<> AddExtensionSheet::addAndReport(QPointer<AddExtensionSheet> self, Add add,
                                              ExtensionManifest manifest) {
  const bool taken = co_await add(manifest);
  // The sheet may be gone after the await, so nothing of it is touched before this check. The add
  // itself has already run by then.
  if (!self) co_return;
  if (taken) {
    // A listener may close the sheet in answer, so self is not used after the signal.
    emit self->added(manifest.name);
    co_return;
  }
  self->error_->setText(ExtensionPageRules::kAlreadyExists);
  self->error_->show();
}

}  // namespace varnel::extensions
