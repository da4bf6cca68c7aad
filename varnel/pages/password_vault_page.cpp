/*
 * Shows one of four bodies, depending on whether the vault is supported and holds entries, with an
 * add button floating above them. Vault changes, the support answer and the eye button all lead to
 * refresh(), which picks the body from the current state and rebuilds the rows. Row signals and
 * the add button open the sheet, copy a password or start a deletion. Saving and deleting run as
 * spawned coroutines that leave the rows alone: those change when the vault notifies the page.
 * Such a coroutine can outlast the page, so it shares ownership of the vault and checks that the
 * page still exists before showing a message.
 */
#include "varnel/pages/password_vault_page.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/varnel_empty_state.h"
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"
#include "varnel/pages/delete_login_dialog.h"
#include "varnel/pages/vault_login_sheet.h"
#include "varnel/pages/vault_row.h"
#include "varnel/services/password_vault_notifier.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/tool_glyphs.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/kit/progress_ring.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_platform/clipboard.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <utility>

namespace varnel::pages {

namespace {

// Room under the last row, so the floating button never covers it.
constexpr int kRoomForAddButton = 96;

// The glyph is captured by value because the returned painter is called after this function has
// returned.
browser::IconPainter toolGlyph(design::ToolGlyph glyph) {
  return [glyph](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintToolGlyph(painter, glyph, box, color);
  };
}

// Holds the content at no more than 460 wide. The stretches of 1 and 2 split the spare height so
// that it sits above the middle: with 300 spare, 100 goes above and 200 below.
QWidget* centred(QWidget* content, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(32, 24, 32, kRoomForAddButton);
  // Centred between two spacers that only take what the content leaves, rather than by alignment: an
  // aligned item is given the height its wrapped text needs at the column's whole width, and its
  // narrower self then cut off the lines that wrapped further.
  content->setMaximumWidth(460);
  content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout;
  row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
  row->addWidget(content);
  row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
  column->addStretch(1);
  column->addLayout(row);
  column->addStretch(2);
  return holder;
}

}  // namespace

PasswordVaultPage::PasswordVaultPage(foundation::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      vault_(container.read(services::passwordVaultProvider)),
      clipboard_(container.read(platform::clipboardProvider)) {
  setObjectName(QStringLiteral("password-vault-page"));
  setAutoFillBackground(true);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  reveal_ =
      new design::IconButton(toolGlyph(design::ToolGlyph::eye), QStringLiteral("Show passwords"), {40, 40});
  reveal_->setObjectName(QStringLiteral("vault-reveal"));
  connect(reveal_, &QAbstractButton::clicked, this, [this] {
    passwordsShown_ = !passwordsShown_;
    refresh();
  });
  page->addWidget(new browser::VarnelPageHeader(QStringLiteral("Passwords"), {reveal_}, this));

  auto* bodyHolder = new QWidget(this);
  bodies_ = new QStackedLayout(bodyHolder);
  checking_ = new QWidget(bodyHolder);
  auto* checkingColumn = new QVBoxLayout(checking_);
  checkingColumn->addWidget(new design::ProgressRing(32, 3, checking_), 0, Qt::AlignCenter);
  bodies_->addWidget(checking_);
  unavailable_ =
      centred(new browser::VarnelEmptyState(
                  toolGlyph(design::ToolGlyph::keyOff), QStringLiteral("The vault is not available here"),
                  QStringLiteral("Passwords are stored in this device's encrypted storage, which does not "
                                 "exist on this desktop session. Use a desktop session with a keyring for "
                                 "the vault.")),
              bodyHolder);
  unavailable_->setObjectName(QStringLiteral("vault-unavailable"));
  bodies_->addWidget(unavailable_);
  empty_ = centred(
      new browser::VarnelEmptyState(
          toolGlyph(design::ToolGlyph::key), QStringLiteral("No saved logins"),
          QStringLiteral("Logins you add here are stored encrypted on this device. There is no sync, and "
                         "no autofill into web pages — copy a password from here when you need it.")),
      bodyHolder);
  empty_->setObjectName(QStringLiteral("vault-empty"));
  bodies_->addWidget(empty_);
  auto* scroll = new QScrollArea(bodyHolder);
  scroll->setObjectName(QStringLiteral("vault-list"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* rows = new QWidget(scroll);
  auto* rowsHolder = new QHBoxLayout(rows);
  rowsHolder->setContentsMargins(16, 8, 16, kRoomForAddButton);
  auto* rowsColumnHolder = new QWidget(rows);
  rowsColumnHolder->setMaximumWidth(760);
  rowsColumn_ = new QVBoxLayout(rowsColumnHolder);
  rowsColumn_->setContentsMargins(0, 0, 0, 0);
  rowsColumn_->setSpacing(12);
  // This stretch stays the last item; rebuildRows inserts in front of it, so the rows pack at the
  // top.
  rowsColumn_->addStretch(1);
  rowsHolder->addWidget(rowsColumnHolder, 1, Qt::AlignTop);
  scroll->setWidget(rows);
  list_ = scroll;
  bodies_->addWidget(list_);
  page->addWidget(bodyHolder, 1);

  auto* add = new browser::FilledButton(QStringLiteral("Add login"), this);
  add->setObjectName(QStringLiteral("varnel_add_password"));
  add->setLeadingGlyph([](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintBrowserSymbol(painter, design::BrowserSymbol::plus, box, color);
  });
  add_ = add;
  connect(add_, &QAbstractButton::clicked, this, [this] { openSheet(std::nullopt); });
  messages_ = new design::MessageBar(this);

  // Listening starts only after the widgets exist, since refresh() uses the eye button, the
  // stacked bodies and the row column.
  listSubscription_ = vault_->listen([this](const QList<services::VaultEntry>&) { refresh(); });
  supportSubscription_ = container.listen(services::vaultSupportedProvider,
                                          [this](const foundation::AsyncValue<bool>& supported) {
                                            supported_ = supported;
                                            refresh();
                                          });
  // The answer may have come while listening began.
  supported_ = container.read(services::vaultSupportedProvider);
  refresh();
}

VaultLoginSheet* PasswordVaultPage::sheet() const { return sheet_; }

void PasswordVaultPage::refresh() {
  const QList<services::VaultEntry>& entries = vault_->state();
  reveal_->setEnabled(!entries.isEmpty());
  reveal_->setGlyph(toolGlyph(passwordsShown_ ? design::ToolGlyph::eyeOff : design::ToolGlyph::eye));
  reveal_->setToolTip(passwordsShown_ ? QStringLiteral("Hide passwords") : QStringLiteral("Show passwords"));
  // A reload that still carries an earlier answer does not fall back to the checking body.
  if (supported_.isLoading() && !supported_.hasValue()) {
    body_ = Body::checking;
  } else if (supported_.hasError() || !supported_.value().value_or(false)) {
    // A failed check, a false answer and a missing value all count as no support.
    body_ = Body::unavailable;
  } else {
    body_ = entries.isEmpty() ? Body::empty : Body::list;
  }
  // Indexed by Body, so the order must match the enum: checking 0, unavailable 1, empty 2, list 3.
  // Adding a body means changing both.
  QWidget* const shown[] = {checking_, unavailable_, empty_, list_};
  bodies_->setCurrentWidget(shown[static_cast<int>(body_)]);
  rebuildRows();
}

void PasswordVaultPage::rebuildRows() {
  // Later: a row may still be inside the signal that led here.
  for (VaultRow* row : std::exchange(rows_, {})) {
    // Old rows remain in the layout until the event loop deletes them; hiding them makes the
    // layout give them no room meanwhile.
    row->hide();
    row->deleteLater();
  }
  if (body_ != Body::list) return;
  for (const services::VaultEntry& entry : vault_->state()) {
    auto* row = new VaultRow(entry, passwordsShown_);
    // Each lambda holds its own copy of the entry, because the vault's list may change while the
    // row exists.
    connect(row, &VaultRow::editRequested, this, [this, entry] { openSheet(entry); });
    connect(row, &VaultRow::copyRequested, this, [this, entry] { copy(entry); });
    connect(row, &VaultRow::deleteRequested, this, [this, entry] { confirmDelete(entry); });
    // The index is just before the stretch, so entries keep the vault's order: the first goes in
    // at 0 when only the stretch is there, the next at 1. Old rows awaiting deletion only shift
    // these indexes.
    rowsColumn_->insertWidget(rowsColumn_->count() - 1, row);
    rows_.append(row);
  }
}

void PasswordVaultPage::openSheet(std::optional<services::VaultEntry> editing) {
  // One sheet at a time; the QPointer becomes null by itself when the form is destroyed, which
  // allows the next one.
  if (sheet_) return;
  auto* form = new VaultLoginSheet(std::move(editing));
  auto* overlay = new design::BottomSheet(this, form, 0.9, 560);
  overlay->setObjectName(QStringLiteral("vault-sheet"));
  sheet_ = form;
  connect(form, &VaultLoginSheet::cancelRequested, overlay, &design::SheetOverlay::dismiss);
  connect(form, &VaultLoginSheet::saveRequested, overlay, [this, overlay](const services::VaultEntry& entry) {
    // save() only starts the write, so the sheet closes without waiting for it; a failure is
    // reported in the message bar, not in the form.
    save(entry);
    overlay->dismiss();
  });
  connect(overlay, &design::SheetOverlay::closed, overlay, &QObject::deleteLater);
  overlay->open();
  form->takeFocus();
}

void PasswordVaultPage::save(services::VaultEntry entry) {
  // The lambda captures nothing and takes what it needs as parameters: those live in the coroutine
  // frame, whereas captures would die with the closure when save() returns during a wait.
  auto run = [](std::shared_ptr<services::PasswordVaultNotifier> vault, services::VaultEntry entry,
                foundation::async::LifetimeToken life,
                QPointer<design::MessageBar> messages) -> QCoro::Task<> {
    try {
      co_await vault->upsert(std::move(entry));
    } catch (const std::exception&) {
      if (life && messages) messages->queue().show(kSaveFailed, design::MessageQueue::kLong);
    }
  };
  foundation::spawn(run(vault_, std::move(entry), life_.token(), messages_),
                    QStringLiteral("Saving a login"));
}

void PasswordVaultPage::copy(const services::VaultEntry& entry) {
  clipboard_->setText(entry.password);
  messages_->queue().show(kCopied, design::MessageQueue::kShort);
}

void PasswordVaultPage::confirmDelete(services::VaultEntry entry) {
  foundation::spawn(deleteAfterConfirmation(this, vault_, std::move(entry)),
                    QStringLiteral("Deleting a login"));
}

QCoro::Task<> PasswordVaultPage::deleteAfterConfirmation(
    QPointer<PasswordVaultPage> self, std::shared_ptr<services::PasswordVaultNotifier> vault,
    services::VaultEntry entry) {
  // Dialog and page may both be destroyed while the coroutine waits, so each is held by a QPointer
  // and tested before use. Only an Accepted result goes on to remove the login.
  QPointer<DeleteLoginDialog> dialog = new DeleteLoginDialog(entry, self);
  const int result = co_await design::openDialog(dialog);
  if (dialog) dialog->deleteLater();
  if (!self || result != QDialog::Accepted) co_return;
  try {
    co_await vault->remove(entry.id);
  } catch (const std::exception&) {
    if (self) self->messages_->queue().show(kDeleteFailed, design::MessageQueue::kLong);
  }
}

void PasswordVaultPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeAddButton();
}

// The button belongs to no layout, so it is placed by hand on each resize, 24 from the right and
// bottom edges. In an 800 by 600 page a 140 by 40 button lands at 636, 536.
void PasswordVaultPage::placeAddButton() {
  const QSize size = add_->sizeHint();
  add_->setGeometry(width() - size.width() - 24, height() - size.height() - 24, size.width(), size.height());
}

}  // namespace varnel::pages
