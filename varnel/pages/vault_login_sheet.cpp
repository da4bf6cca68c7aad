/*
 * Builds the form for one login and hands the checked result on by signal, saving nothing itself.
 * The constructor creates the edits and their error labels first, then field() moves each edit
 * into a captioned box. The main button and the return key in an edit both lead to submit(), which
 * asks VaultPageRules for errors, shows them and emits saveRequested only when there are none.
 * editing_ holds the saved login and is empty for a new one; it decides the title, the prefilled
 * texts, the focus and which id is kept.
 */
#include "varnel/pages/vault_login_sheet.h"

#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel_design/icons/account_glyphs.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/tool_glyphs.h"
#include "varnel_design/kit/icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

browser::IconPainter toolGlyph(design::ToolGlyph glyph) {
  // The glyph is captured by value, since the painter is used after this call has returned.
  return [glyph](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintToolGlyph(painter, glyph, box, color);
  };
}

// The rounded, filled box around a field's icon, text and trailing button.
class FieldBox : public QWidget {
 public:
  explicit FieldBox(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("vault-field-box")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

// A frameless edit with a transparent base, so the FieldBox behind it supplies the visible
// background and the rounded corners.
QLineEdit* plainEdit(const QString& name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setFrame(false);
  edit->setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette colours = edit->palette();
  colours.setColor(QPalette::Base, Qt::transparent);
  edit->setPalette(colours);
  return edit;
}

// Starts empty and hidden, so it takes no room in the column until showError() fills it.
QLabel* errorLabel(const QString& name, QWidget* parent) {
  QLabel* label = browser::page_kit::plainLabel(QString(), 12, QFont::Normal, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, browser::page_kit::error(parent));
  label->setPalette(colours);
  label->hide();
  return label;
}

// No error also clears the old text and hides the label, so a corrected field loses its message at
// the next submit.
void showError(QLabel* label, const std::optional<QString>& error) {
  label->setText(error.value_or(QString()));
  label->setVisible(error.has_value());
}

}  // namespace

VaultLoginSheet::VaultLoginSheet(std::optional<services::VaultEntry> editing, QWidget* parent)
    : QWidget(parent), editing_(std::move(editing)) {
  setObjectName(QStringLiteral("vault-login-sheet"));
  // Read from the member, because the parameter has already been moved from.
  const bool adding = !editing_;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 8, 24, 24);
  column->setSpacing(6);
  QLabel* title = browser::page_kit::plainLabel(
      adding ? QStringLiteral("Add login") : QStringLiteral("Edit login"), 20, QFont::Bold, this);
  title->setObjectName(QStringLiteral("vault-sheet-title"));
  column->addWidget(title);
  QLabel* note = browser::page_kit::plainLabel(QStringLiteral("Stored encrypted on this device only."), 13,
                                               QFont::Normal, this);
  browser::page_kit::setMuted(note);
  column->addWidget(note);
  column->addSpacing(12);

  address_ = plainEdit(QStringLiteral("vault-address"), this);
  address_->setPlaceholderText(QStringLiteral("https://example.com"));
  address_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
  addressError_ = errorLabel(QStringLiteral("vault-address-error"), this);
  username_ = plainEdit(QStringLiteral("vault-username"), this);
  username_->setInputMethodHints(Qt::ImhNoAutoUppercase);
  usernameError_ = errorLabel(QStringLiteral("vault-username-error"), this);
  password_ = plainEdit(QStringLiteral("vault-password"), this);
  password_->setEchoMode(QLineEdit::Password);
  // Tells input methods to treat the text as secret: not to predict from it or store it.
  password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  passwordError_ = errorLabel(QStringLiteral("vault-password-error"), this);
  visibility_ =
      new design::IconButton(toolGlyph(design::ToolGlyph::eye), QStringLiteral("Show"), {36, 36}, this);
  visibility_->setObjectName(QStringLiteral("vault-password-visibility"));
  connect(visibility_, &QAbstractButton::clicked, this, [this] { flipVisibility(); });
  if (editing_) {
    address_->setText(editing_->url);
    username_->setText(editing_->username);
    password_->setText(editing_->password);
  }

  const auto globe = [](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintChromeGlyph(painter, design::ChromeGlyph::globe, box, color);
  };
  const auto lock = [](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintAccountGlyph(painter, design::AccountGlyph::lock, box, color);
  };
  // field() may run only now: it compares the edit with password_ and places visibility_, so both
  // must have been created before.
  const QList<std::pair<QWidget*, QLabel*>> blocks{
      {field(QStringLiteral("Site address"), address_, new browser::PaintedIcon(globe, 20)), addressError_},
      {field(QStringLiteral("Username or email"), username_,
             new browser::PaintedIcon(toolGlyph(design::ToolGlyph::person), 20)),
       usernameError_},
      {field(QStringLiteral("Password"), password_, new browser::PaintedIcon(lock, 20)), passwordError_},
  };
  for (const auto& [block, error] : blocks) {
    column->addWidget(block);
    column->addWidget(error);
    column->addSpacing(6);
  }
  // The stretch takes the spare height and keeps the buttons at the bottom of the sheet.
  column->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  cancel_ = new browser::OutlinedButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("vault-cancel"));
  save_ = new browser::FilledButton(adding ? QStringLiteral("Save") : QStringLiteral("Update"), this);
  save_->setObjectName(QStringLiteral("vault-save"));
  buttons->addWidget(cancel_, 1);
  buttons->addWidget(save_, 1);
  column->addLayout(buttons);
  connect(cancel_, &QAbstractButton::clicked, this, &VaultLoginSheet::cancelRequested);
  connect(save_, &QAbstractButton::clicked, this, [this] { submit(); });
  for (QLineEdit* edit : {address_, username_, password_}) {
    connect(edit, &QLineEdit::returnPressed, this, [this] { submit(); });
  }
}

// Stacks a caption over a box that holds the icon, the edit and, for the password, the eye button.
// The edits were created as children of the sheet; here they move into the box, which then owns
// them and lies behind them.
QWidget* VaultLoginSheet::field(const QString& label, QLineEdit* edit, QWidget* leading) {
  auto* block = new QWidget(this);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  QLabel* caption = browser::page_kit::plainLabel(label, 12.5, QFont::DemiBold, block);
  caption->setBuddy(edit);
  column->addWidget(caption);
  auto* box = new FieldBox(block);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 4, 6, 4);
  row->setSpacing(10);
  leading->setParent(box);
  browser::page_kit::setMuted(leading);
  row->addWidget(leading);
  edit->setParent(box);
  edit->setMinimumHeight(36);
  row->addWidget(edit, 1);
  if (edit == password_) {
    visibility_->setParent(box);
    row->addWidget(visibility_);
  }
  column->addWidget(box);
  return block;
}

// Hidden labels give an empty string instead of being skipped, so the position tells the field: a
// bad address alone gives its message and two empty strings.
QStringList VaultLoginSheet::shownErrors() const {
  QStringList errors;
  for (const QLabel* label : {addressError_, usernameError_, passwordError_}) {
    // isVisibleTo() does not depend on the sheet being on screen, whereas isVisible() would be
    // false for each label until it is shown.
    errors.append(label->isVisibleTo(this) ? label->text() : QString());
  }
  return errors;
}

void VaultLoginSheet::takeFocus() {
  if (!editing_) address_->setFocus(Qt::OtherFocusReason);
}

void VaultLoginSheet::flipVisibility() {
  // The echo mode itself is the state. `obscured` is its value before the flip, so the glyph and
  // the tooltip set below describe what the next click does.
  const bool obscured = password_->echoMode() == QLineEdit::Password;
  password_->setEchoMode(obscured ? QLineEdit::Normal : QLineEdit::Password);
  visibility_->setGlyph(toolGlyph(obscured ? design::ToolGlyph::eyeOff : design::ToolGlyph::eye));
  visibility_->setToolTip(obscured ? QStringLiteral("Hide") : QStringLiteral("Show"));
}

void VaultLoginSheet::submit() {
  const VaultSheetFields fields{address_->text(), username_->text(), password_->text()};
  const VaultFieldErrors errors = VaultPageRules::validate(fields);
  // The three labels are refreshed before the check for errors, so all broken fields show at once
  // and mended ones clear.
  showError(addressError_, errors.address);
  showError(usernameError_, errors.username);
  showError(passwordError_, errors.password);
  if (errors.any()) return;
  // The sheet neither closes nor clears itself here; that is left to whoever receives the signal.
  emit saveRequested(VaultPageRules::entryToSave(fields, editing_));
}

}  // namespace varnel::pages
