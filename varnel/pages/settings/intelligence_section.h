/*
 * Separates the backend form's widgets, which go away with the section, from its texts, which are
 * shared with the settings page. Edits flow from the line edits into BackendFields, and the
 * private coroutines take their input from there. The notice texts are public constants, so code
 * outside the class can compare against them.
 */
#pragma once

#include "foundation/async/lifetime.h"
#include "varnel/pages/settings/settings_context.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QLineEdit;

namespace varnel::pages {

// The backend fields' texts live with the settings page, so a rebuilt section keeps what was typed.
struct BackendFields {
  // The text as typed; it is checked when one of the backend buttons is used, not while typing.
  QString address;
  // Emptied after a successful save if the section still exists.
  QString credential;
};

// The assistant's voice, the Olvek cloud, the optional local backend and the agent's approvals.
class IntelligenceSection : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kAddressSaved = QStringLiteral("Optional backend address saved.");
  static inline const QString kAddressInvalid =
      QStringLiteral("Use an HTTPS server origin or an HTTP localhost origin.");
  static inline const QString kOriginFirst =
      QStringLiteral("Save a valid HTTPS or localhost backend origin first.");
  static inline const QString kCredentialSaved =
      QStringLiteral("Backend access credential saved in platform secure storage.");
  static inline const QString kCredentialRefused =
      QStringLiteral("A valid backend credential could not be saved.");
  static inline const QString kRevoked =
      QStringLiteral("Local backend session revoked and the saved credential removed.");
  // Shown when the local removal succeeded but the revocation call failed.
  static inline const QString kNotConfirmed = QStringLiteral(
      "Saved credential removed and backend disabled. Server revocation was not confirmed; configured "
      "server credentials need operator revocation.");

  IntelligenceSection(SettingsContext context, std::shared_ptr<BackendFields> fields,
                      QWidget* parent = nullptr);

  // Set while the constructor runs and owned by the widget tree; callers must not delete it.
  QLineEdit* addressField() const { return address_; }
  QLineEdit* credentialField() const { return credential_; }

 private:
  QWidget* cloudCard();
  QWidget* localServicesCard();
  QCoro::Task<> saveBackend();
  QCoro::Task<> saveBackendCredential();
  QCoro::Task<> disconnectBackend();

  SettingsContext context_;
  std::shared_ptr<BackendFields> fields_;
  QLineEdit* address_ = nullptr;
  QLineEdit* credential_ = nullptr;
  // Hands out tokens that tell a resumed coroutine whether the section still exists. Being the
  // last member, it is destroyed before the others.
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
