/*
 * Builds the assistant settings as a column of cards and carries out the backend actions behind
 * them. Typed text goes from the line edits into the shared BackendFields, and the buttons start
 * coroutines that read it from there, check the origin, write to storage and then invalidate the
 * providers that depend on it. Results are reported through the context's notice function. A
 * coroutine can outlive the section, so each one works on its own copy of the context and reads
 * members after a wait only under a lifetime token.
 */
#include "varnel/pages/settings/intelligence_section.h"

#include "foundation/async/spawn.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/pages/settings/backend_origin.h"
#include "varnel/pages/settings/settings_icons.h"
#include "varnel/pages/settings/settings_link.h"
#include "varnel/pages/settings/voice_replies_card.h"
#include "varnel/services/backend_token_store.h"
#include "varnel/services/varnel_api.h"
#include "varnel/storage/local_store.h"
#include "varnel_design/kit/message_queue.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

// A muted, word-wrapped line of small print for use inside a card.
QLabel* note(const QString& text, QWidget* parent = nullptr) {
  QLabel* label = browser::page_kit::plainLabel(text, 12, QFont::Normal, parent);
  label->setWordWrap(true);
  label->setContentsMargins(16, 4, 16, 8);
  browser::page_kit::setMuted(label);
  return label;
}

}  // namespace

// The fields must not be null: localServicesCard() reads them at once to fill the line edits,
// which is how typed text returns after a rebuild.
IntelligenceSection::IntelligenceSection(SettingsContext context, std::shared_ptr<BackendFields> fields,
                                         QWidget* parent)
    : QWidget(parent), context_(std::move(context)), fields_(std::move(fields)) {
  setObjectName(QStringLiteral("settings-intelligence-section"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new VoiceRepliesCard(context_, this));
  column->addWidget(cloudCard());
  column->addWidget(localServicesCard());
  column->addWidget(new browser::BrowserSettingsCard(
      QStringLiteral("Agent approvals"), std::nullopt,
      {new browser::SettingsRow(
          nullptr, QStringLiteral("You stay in control"),
          QStringLiteral("Browsing and requested downloads run directly. Sensitive forms and "
                         "irreversible actions require confirmation. Tasks have step and time "
                         "limits."),
          nullptr)},
      this));
}

QWidget* IntelligenceSection::cloudCard() {
  // Read once while the card is built. The subtitle below shows this value until the section is
  // built again, since nothing here listens for a change.
  const bool cloud = context_.container->read(app::privacySettingsProvider)->state().cloudAiEnabled;
  return new browser::BrowserSettingsCard(
      QStringLiteral("OLVEK Cloud"),
      QStringLiteral("Real model responses through your existing cloud service."),
      {new browser::SettingsRow(
           nullptr, QStringLiteral("Model: Auto"),
           QStringLiteral("OLVEK selects the available model. Account limits and provider "
                          "availability apply."),
           nullptr),
       settingsDivider(),
       new SettingsLink(settingsIcon(SettingsSection::privacy), QStringLiteral("AI privacy preferences"),
                        cloud ? QStringLiteral("Cloud AI enabled. Manage context sharing in Privacy Center.")
                              : QStringLiteral("Cloud AI disabled."),
                        [select = context_.select] { select(QStringLiteral("privacy")); })},
      this);
}

// Creates the two line edits that the accessors return. Both start from the shared texts, and
// their handlers are connected after that, so filling them writes nothing back.
QWidget* IntelligenceSection::localServicesCard() {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 8, 16, 12);
  column->setSpacing(8);
  column->addWidget(browser::page_kit::plainLabel(QStringLiteral("Backend origin"), 13, QFont::Medium, body));
  address_ = new QLineEdit(fields_->address, body);
  address_->setObjectName(QStringLiteral("settings-backend-origin"));
  address_->setAccessibleName(QStringLiteral("Backend origin"));
  address_->setPlaceholderText(QStringLiteral("http://127.0.0.1:8787"));
  // The handler holds the shared fields themselves rather than going through the section, so each
  // edit lands in the struct that the settings page keeps.
  connect(address_, &QLineEdit::textChanged, this,
          [fields = fields_](const QString& text) { fields->address = text; });
  column->addWidget(address_);
  auto* saveAddress = new browser::OutlinedButton(QStringLiteral("Save address"), body);
  saveAddress->setObjectName(QStringLiteral("settings-backend-save-address"));
  // The coroutine is started with spawn because a click handler cannot wait for it; the string
  // names the task.
  connect(saveAddress, &QAbstractButton::clicked, this,
          [this] { foundation::spawn(saveBackend(), QStringLiteral("settings: backend address")); });
  column->addWidget(saveAddress, 0, Qt::AlignLeft);

  column->addWidget(
      browser::page_kit::plainLabel(QStringLiteral("Backend access credential"), 13, QFont::Medium, body));
  credential_ = new QLineEdit(fields_->credential, body);
  credential_->setObjectName(QStringLiteral("settings-backend-credential"));
  credential_->setAccessibleName(QStringLiteral("Backend access credential"));
  // The credential is masked on screen, and the hints below ask input methods not to learn,
  // predict or capitalise it.
  credential_->setEchoMode(QLineEdit::Password);
  credential_->setCompleter(nullptr);
  credential_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                   Qt::ImhNoAutoUppercase);
  connect(credential_, &QLineEdit::textChanged, this,
          [fields = fields_](const QString& text) { fields->credential = text; });
  column->addWidget(credential_);
  column->addWidget(note(
      QStringLiteral("Secure storage only. Native localhost can pair without a saved credential."), body));
  auto* buttons = new QHBoxLayout;
  auto* saveCredential = new browser::OutlinedButton(QStringLiteral("Save credential"), body);
  saveCredential->setObjectName(QStringLiteral("settings-backend-save-credential"));
  connect(saveCredential, &QAbstractButton::clicked, this, [this] {
    foundation::spawn(saveBackendCredential(), QStringLiteral("settings: backend credential"));
  });
  auto* disconnect = new browser::TextButton(QStringLiteral("Disconnect and remove credential"), body);
  disconnect->setObjectName(QStringLiteral("settings-backend-disconnect"));
  connect(disconnect, &QAbstractButton::clicked, this,
          [this] { foundation::spawn(disconnectBackend(), QStringLiteral("settings: backend disconnect")); });
  buttons->addWidget(saveCredential);
  buttons->addWidget(disconnect);
  buttons->addStretch(1);
  column->addLayout(buttons);
  return new browser::BrowserSettingsCard(
      QStringLiteral("Optional local services"),
      QStringLiteral("Used by workspace and AI features when configured."), {body}, this);
}

// Stores the address first and tells the rest of the program second. A refused address or a failed
// write ends the coroutine early, leaving the providers as they were.
QCoro::Task<> IntelligenceSection::saveBackend() {
  // Copied into the coroutine frame, so that the code after the wait needs no member of a section
  // that may be gone by then.
  const SettingsContext context = context_;
  // The three actions check the same text differently: rootOnly here, anyPath when a credential is
  // saved, and anyOrigin when disconnecting.
  const std::optional<QString> origin = BackendOrigin::check(fields_->address, BackendOrigin::Path::rootOnly);
  if (!origin) {
    context.notice(kAddressInvalid, design::MessageQueue::kShort);
    co_return;
  }
  try {
    co_await context.container->read(app::localStoreProvider)->setBackendUrl(*origin);
  } catch (const std::exception& failure) {
    qWarning() << "settings: backend address not saved:" << failure.what();
    context.notice(QStringLiteral("This preference could not be saved. Please try again."),
                   design::MessageQueue::kLong);
    co_return;
  }
  // Invalidated only after the write has finished; done earlier, a reader could rebuild them from
  // the old address. The API provider is dropped too, so that the next reader gets an object made
  // after the change.
  context.container->invalidate(app::backendUrlProvider);
  context.container->invalidate(services::varnelApiProvider);
  context.notice(kAddressSaved, design::MessageQueue::kShort);
}

// Stores the typed credential under the origin that is in the address field at that moment; the
// stored address is not read.
QCoro::Task<> IntelligenceSection::saveBackendCredential() {
  const SettingsContext context = context_;
  // Taken before the first wait, so that the check after it can tell whether the section still
  // exists.
  const foundation::async::LifetimeToken life = life_.token();
  const std::optional<QString> origin = BackendOrigin::check(fields_->address, BackendOrigin::Path::anyPath);
  if (!origin) {
    context.notice(kOriginFirst, design::MessageQueue::kShort);
    co_return;
  }
  const services::BackendTokenStore tokens(context.container->read(app::secureStorageProvider));
  try {
    // Surrounding white space is cut off before saving, so a pasted " abc " is stored as "abc".
    co_await tokens.save(*origin, fields_->credential.trimmed());
  } catch (const std::exception&) {
    // The reason may quote the credential: it is neither logged nor shown.
    context.notice(kCredentialRefused, design::MessageQueue::kShort);
    co_return;
  }
  // The only members used after the wait. If the section was destroyed meanwhile, this step is
  // skipped, but the provider is still invalidated and the notice still shown. A failed save never
  // gets here, so the user keeps the typed text for another try.
  if (life) {
    fields_->credential.clear();
    credential_->clear();
  }
  context.container->invalidate(services::varnelApiProvider);
  context.notice(kCredentialSaved, design::MessageQueue::kShort);
}

// Ends the backend session in two stages: it asks the server to revoke it, then removes the local
// credential and turns the backend off. The first stage may fail without stopping the second, so a
// server that cannot be reached does not keep the user connected on this side.
QCoro::Task<> IntelligenceSection::disconnectBackend() {
  const SettingsContext context = context_;
  const std::optional<QString> origin = BackendOrigin::anyOrigin(fields_->address);
  // Without an origin there is no key under which a credential could be removed, so nothing is
  // done.
  if (!origin) co_return;
  foundation::ProviderContainer& container = *context.container;
  // Stays false unless the revocation call returns normally; it decides which notice is shown at
  // the end.
  bool revoked = false;
  try {
    // Revocation runs while the credential is still stored and before the API provider is
    // invalidated. Waiting for the provider is inside the try as well, so failing to obtain the
    // API counts as not revoked.
    const std::shared_ptr<services::VarnelApi> api = co_await container.future(services::varnelApiProvider);
    co_await api->revokeLocalSession();
    revoked = true;
  } catch (const std::exception& failure) {
    qWarning() << "settings: backend session not revoked:" << failure.what();
  }
  try {
    const services::BackendTokenStore tokens(container.read(app::secureStorageProvider));
    // Passing no value in place of a credential removes the one saved for this origin.
    co_await tokens.save(*origin, std::nullopt);
    // Only the backend switch is set in this change.
    PrivacySettingsChanges off;
    off.backendEnabled = false;
    co_await container.read(app::privacySettingsProvider)->update(off);
  } catch (const std::exception& failure) {
    qWarning() << "settings: backend disconnect stopped:" << failure.what();
    co_return;
  }
  // Dropped last, once the credential is gone and the switch is off, so that an API object made
  // from here on sees both changes.
  container.invalidate(services::varnelApiProvider);
  // Both notices say the credential was removed, which holds because this line is reached only
  // after the removal succeeded. They differ in whether the server confirmed the revocation.
  context.notice(revoked ? kRevoked : kNotConfirmed, design::MessageQueue::kShort);
}

}  // namespace varnel::pages
