#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/provider_container.h"
#include "varnel/services/automation_form_field.h"
#include "varnel_core/browser_tab.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace varnel::browser {

class LocalFormHost;

// Fills a web form with the user's details without any value reaching the AI: the page's fields are
// inspected by a script, shown in the review dialog, and only the values the user reviewed are written,
// after which the page is checked to hold them. Offering to keep the details for the next form is the
// user's choice, and what is kept goes to secure storage only. One run at a time; a partly filled form
// is left for the user, never filled twice automatically, and nothing is ever submitted.
class LocalFormAssistant {
 public:
  static inline const QString kBusy =
      QStringLiteral("Finish or stop the current task before filling this form.");
  static inline const QString kOpenFormFirst = QStringLiteral(
      "Open the form page first. I will inspect its fields, ask for the details and let you review them "
      "before filling.");
  static inline const QString kFailed = QStringLiteral(
      "The form could not be filled or verified. Check the page; an action that may have partially "
      "filled fields will not be repeated automatically.");
  static inline const QString kNotFilled =
      QStringLiteral("The form was not filled. The review was closed, so nothing on the page was changed.");
  static inline const QString kReviewOpen = QStringLiteral("A form review is already open.");
  static inline const QString kPageChanged = QStringLiteral("The form page changed.");
  static inline const QString kChangedAfterReview = QStringLiteral("The form page changed after review.");
  static inline const QString kNotVerified = QStringLiteral("Field values could not be verified.");
  static inline const QString kManualOnly =
      QStringLiteral("The available sensitive fields must be filled manually on the page.");
  static inline const QString kNoFields =
      QStringLiteral("No supported editable fields were found on this page.");
  static inline const QString kSaved =
      QStringLiteral("Permitted details saved securely on this device. Manage them in Privacy Center.");
  static inline const QString kRestNotDone = QStringLiteral(
      "The rest of this request was not done: the form assistant takes no values from a request and does "
      "nothing else it asks. Enter values in the form review, and ask for the rest separately.");

  LocalFormAssistant(LocalFormHost& host, foundation::ProviderContainer& container);

  // Whether the text asks for a form to be filled (English, Hinglish or Hindi wording).
  static bool isFormRequest(const QString& text);
  // Whether a form request asks for more than the review does: a value to enter, or a step before or
  // after the fill. Between the verb and "form", the words from the last determiner on name the form
  // ("the signup form") and those before it are values ("fill Pune as the city in this form"); around the
  // name, only courtesy and words for the user's details are part of the request to fill.
  static bool asksMoreThanTheFill(const QString& text);
  // "Check the filled form" text after `count` values were verified.
  static QString filledFormText(int count, bool isPrivate);
  // The assistant's answer after `count` values were filled and verified.
  static QString filledText(int count);

  // True when the text asks for a form to be filled and was answered here, whatever the outcome; the
  // caller then sends nothing to the AI and starts no agent task.
  QCoro::Task<bool> handleLocalFormRequest(QString text, BrowserTab tab);
  // One review-and-fill run in `tab`: the number of reviewed values filled and verified, or nothing when
  // nothing was filled. With `agentSession`, the agent's task is checked after the review; with
  // `preset`, those details are the only saved ones offered. Raises the user's sentence on a failure.
  QCoro::Task<std::optional<int>> reviewAndFillForm(
      BrowserTab tab, std::optional<quint64> agentSession = std::nullopt,
      std::optional<QList<services::AutomationFormField>> preset = {});
  // True while a run is under way.
  bool reviewOpen() const { return formReview_; }

 private:
  // What a run came to: the values filled, or none; dismissed when the user closed the review.
  struct Outcome {
    std::optional<int> filled;
    bool dismissed = false;
  };

  QCoro::Task<Outcome> reviewAndFill(BrowserTab tab, std::optional<quint64> agentSession,
                                     std::optional<QList<services::AutomationFormField>> preset);
  QCoro::Task<Outcome> run(BrowserTab tab, QString nonce, std::optional<quint64> agentSession,
                           std::optional<QList<services::AutomationFormField>> preset);
  QCoro::Task<void> offerSaveFormDetails(QList<services::AutomationFormField> fields, QString host);
  // The user's request answered with `text` in the tab's conversation, and with what of it was not done.
  void showLocalAssistantResult(const QString& tabId, const QString& request, const QString& text);
  // Raises `sentence` unless the page is shown and `tab` is still active at `url`.
  void requireSamePage(const BrowserTab& tab, const QString& url, const QString& sentence) const;
  bool isActive(const QString& tabId) const;

  LocalFormHost& host_;
  foundation::ProviderContainer& container_;
  bool formReview_ = false;
  foundation::async::LifetimeGuard lifetime_;
};

}  // namespace varnel::browser
