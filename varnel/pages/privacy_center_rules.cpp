/*
 * Computes the privacy center's texts and choices as plain values, without touching a widget. A
 * table pairs the wording of each switch with one function that reads its settings field and one
 * that builds a change to it. The other functions turn regions, safety records, clear results,
 * providers and saved forms into display strings. JSON is read leniently: an absent key gives an
 * empty text or a fallback word, not an error. The switch table is the one thing kept between
 * calls.
 */
#include "varnel/pages/privacy_center_rules.h"

#include "foundation/url.h"

#include <QUrl>

#include <algorithm>

namespace varnel::pages {

namespace {

using Card = PrivacySwitch::Card;
using Handling = PrivacySwitch::Handling;

// Each switch reads and changes one field of the settings: the same pair of functions for every row.
#define VARNEL_PRIVACY_FIELD(field)                               \
  [](const PrivacySettings& s) { return s.field; }, [](bool on) { \
    PrivacySettingsChanges changes;                               \
    changes.field = on;                                           \
    return changes;                                               \
  }

}  // namespace

// Built on the first call and kept until the program ends, so a reference to a row stays valid.
// The lambdas capture nothing, which lets them convert to the plain function pointers of
// PrivacySwitch. A change assigns a single field: turning on "Selected text" returns changes with
// shareSelectedText set to true and the rest left at their defaults. A row that names no handling
// gets Handling::plain. PrivacyCenterContent::setSwitch finds a row by its label, so a new row
// needs a label of its own.
const QList<PrivacySwitch>& PrivacyCenterRules::switches() {
  static const QList<PrivacySwitch> table = {
      {Card::ai, QStringLiteral("Cloud AI"),
       QStringLiteral("Your submitted prompts are processed by OLVEK Cloud."),
       VARNEL_PRIVACY_FIELD(cloudAiEnabled), std::nullopt, Handling::cloudAi},
      {Card::ai, QStringLiteral("Page text and URL"),
       QStringLiteral(
           "Needed for AI to read or act on the current webpage. Sensitive form values are excluded."),
       VARNEL_PRIVACY_FIELD(sharePageContext),
       QStringLiteral(
           "Relevant visible page text, title and URL may be sent to OLVEK Cloud or your enabled backend "
           "for your AI request. Form values and credentials are excluded.")},
      {Card::ai, QStringLiteral("Selected text"), QStringLiteral("Only text you select for an AI request."),
       VARNEL_PRIVACY_FIELD(shareSelectedText),
       QStringLiteral(
           "Text you select and request AI to process may be sent to OLVEK Cloud or your enabled backend. "
           "Avoid selecting sensitive details.")},
      {Card::ai, QStringLiteral("Selected tabs and saved context"),
       QStringLiteral("Lets AI use explicitly selected tabs and requested saved-context metadata."),
       VARNEL_PRIVACY_FIELD(shareBrowsingContext),
       QStringLiteral(
           "Explicitly selected tab text and URLs, or saved browser context requested for a task, may be "
           "sent to your AI service. Private and regular tabs remain separate. Page-text sharing is also "
           "required to share page text.")},
      {Card::ai, QStringLiteral("Selected document processing"),
       QStringLiteral("Each OCR upload still asks which file to send."),
       VARNEL_PRIVACY_FIELD(shareUploadedFiles),
       QStringLiteral(
           "Selected files go to OLVEK Cloud for OCR; extracted document text may be included in your AI "
           "request. Each file asks before uploading.")},
      {Card::ai, QStringLiteral("Remember AI conversations"),
       QStringLiteral("Regular chats are saved locally; private chats are excluded."),
       VARNEL_PRIVACY_FIELD(rememberAiChats), std::nullopt, Handling::rememberChats},
      {Card::ai, QStringLiteral("Cloud AI in private tabs"),
       QStringLiteral("Each private tab also asks before its first AI request."),
       VARNEL_PRIVACY_FIELD(allowPrivateAi),
       QStringLiteral(
           "An AI request from a private tab leaves your device and follows the external provider’s "
           "processing terms. Its conversation is not saved in regular history.")},
      {Card::browsing, QStringLiteral("Save browsing history"),
       QStringLiteral("Private tabs are excluded. Existing history can be cleared below."),
       VARNEL_PRIVACY_FIELD(recordHistory), std::nullopt},
      {Card::browsing, QStringLiteral("Show recent browsing on new tabs"),
       QStringLiteral("Uses your local regular browsing records."), VARNEL_PRIVACY_FIELD(showRecentBrowsing),
       std::nullopt},
      {Card::browsing, QStringLiteral("Online query suggestions"),
       QStringLiteral("Sends typed queries to Google, with DuckDuckGo fallback."),
       VARNEL_PRIVACY_FIELD(searchSuggestionsEnabled),
       QStringLiteral(
           "Typed queries may be sent to Google and DuckDuckGo before you press Search. Local history "
           "suggestions still work when this is off.")},
      {Card::browsing, QStringLiteral("Remote website icons"),
       QStringLiteral("Fetches domains’ icons from websites or Google’s favicon service."),
       VARNEL_PRIVACY_FIELD(remoteFaviconsEnabled),
       QStringLiteral(
           "Displayed website domains may be contacted for icons or sent to Google’s favicon service. Full "
           "page URLs and query text are not used for these requests.")},
      {Card::services, QStringLiteral("Google page translation"),
       QStringLiteral(
           "Send a requested public page URL to Google Translate. It may fetch the public content; website "
           "cookies and form values are not sent by VARNEL."),
       VARNEL_PRIVACY_FIELD(googleTranslationEnabled),
       QStringLiteral(
           "Google receives the public page URL and may fetch its content when you request translation. "
           "Its privacy and retention terms apply.")},
      {Card::services, QStringLiteral("Optional configured backend"),
       QStringLiteral(
           "Use the backend address configured in Intelligence for optional AI, research and workspace "
           "services."),
       VARNEL_PRIVACY_FIELD(backendEnabled),
       QStringLiteral(
           "Optional requests may be sent to your configured backend, which can use its configured "
           "AI/search/translation providers. Review its operator and configuration before connecting.")},
  };
  return table;
}

#undef VARNEL_PRIVACY_FIELD

// The empty first entry stands for no chosen region. The others double as keys that rightsText
// compares with, so a name respelled here must be respelled there too, or its region drops to the
// general text.
QStringList PrivacyCenterRules::regions() {
  return {QString(),
          QStringLiteral("India"),
          QStringLiteral("EU/EEA"),
          QStringLiteral("United Kingdom"),
          QStringLiteral("California, US"),
          QStringLiteral("Other")};
}

// The region goes in as given, without a check against regions().
QString PrivacyCenterRules::rightsTitle(const QString& region) {
  return region.isEmpty() ? QStringLiteral("Privacy rights depend on applicable law")
                          : QStringLiteral("Privacy rights for ") + region;
}

// Matches the region by exact, case-sensitive comparison, so "india" would not find the text for
// "India".
QString PrivacyCenterRules::rightsText(const QString& region) {
  if (region == u"India") {
    return QStringLiteral(
        "India’s DPDP framework has phased commencement. Applicable access, correction/erasure, consent and "
        "grievance procedures must follow the provisions in force for the product’s release. Formal contact "
        "and "
        "children’s safeguards remain pending review.");
  }
  // Two entries of regions() share this text, while their titles still differ because rightsTitle
  // inserts the region's own name.
  if (region == u"EU/EEA" || region == u"United Kingdom") {
    return QStringLiteral(
        "Where the GDPR/UK GDPR applies, rights can include access, correction, erasure, portability, "
        "restriction, "
        "objection and complaints to the competent authority. Legal bases, representatives, transfers and "
        "request "
        "procedures require release review.");
  }
  if (region == u"California, US") {
    return QStringLiteral(
        "If CCPA/CPRA scope is met, rights can include knowing/accessing, correction, deletion and opting "
        "out of "
        "sale/sharing or certain sensitive-information uses. Applicability and actual processing must be "
        "confirmed; "
        "no sale/sharing opt-out is claimed to be implemented here.");
  }
  // Reached by the empty region, by "Other" and by a value that matches none of the names above,
  // so the caller gets a text for whatever it passes.
  return QStringLiteral(
      "Use the local privacy controls and data export above. Applicable national/state privacy, consumer and "
      "communications obligations depend on the actual markets and processing. Request contacts and legal "
      "applicability remain under review.");
}

namespace {

// Gives a record's field as display text. An absent key and a null both give an empty string.
// Strings are taken by value because dump() would put quotes around them; other types are shown as
// their JSON, so 5 gives "5" and true gives "true".
QString textOf(const foundation::Json& record, const char* key) {
  const auto found = record.find(key);
  if (found == record.end() || found->is_null()) return {};
  return found->is_string() ? foundation::toQString(*found) : QString::fromStdString(found->dump());
}

}  // namespace

// The three parts keep their places even when one is empty: a record without a decision shows two
// separators in a row between tool and category.
QString PrivacyCenterRules::recordTitle(const foundation::Json& record) {
  return QStringList{textOf(record, "tool"), textOf(record, "decision"), textOf(record, "category")}.join(
      QStringLiteral(" • "));
}

QString PrivacyCenterRules::recordSubtitle(const foundation::Json& record) {
  // Holds unless "success" is a real boolean. A record where the key is absent, null or the string
  // "true" stays at "Started"; true gives "Completed" and false gives "Denied or failed". The type
  // is tested first because get<bool>() throws on a value of another type.
  QString outcome = QStringLiteral("Started");
  const auto success = record.find("success");
  if (success != record.end() && success->is_boolean()) {
    outcome = success->get<bool>() ? QStringLiteral("Completed") : QStringLiteral("Denied or failed");
  }
  return textOf(record, "at") + QStringLiteral(" • ") + outcome;
}

// Relies on the records being ordered oldest first and walks back from the end. With 25 records
// and a limit of 20 it returns indexes 24 down to 5. An empty list starts the signed index at -1
// and a limit of 0 stops at once, so both give an empty list.
QList<foundation::Json> PrivacyCenterRules::newestRecords(const QList<foundation::Json>& records, int limit) {
  QList<foundation::Json> newest;
  for (qsizetype i = records.size() - 1; i >= 0 && newest.size() < limit; --i) newest.append(records[i]);
  return newest;
}

// The result's complete() picks the sentence, and the failed names are listed in the order the
// result holds them. With "cookies" and "history" failed, the text begins "Could not clear:
// cookies, history."
QString PrivacyCenterRules::clearedMessage(const app::PrivacyClearResult& result) {
  if (result.complete()) return QStringLiteral("Selected data cleared. Downloaded files remain on disk.");
  return QStringLiteral("Could not clear: ") + result.failed.join(QStringLiteral(", ")) +
         QStringLiteral(". Other selected operations completed.");
}

QString PrivacyCenterRules::providerTitle(const foundation::Json& provider) {
  // The order of the keys is the order of preference. A key that is absent or holds something
  // other than a string is passed over, so a numeric name with a string id shows the id. An empty
  // string still counts as found.
  for (const char* key : {"name", "id"}) {
    const auto found = provider.find(key);
    if (found != provider.end() && found->is_string()) return foundation::toQString(*found);
  }
  return QStringLiteral("Provider");
}

QString PrivacyCenterRules::providerSubtitle(const foundation::Json& provider) {
  const auto configured = provider.find("configured");
  // The checks must run in this order: the iterator may be read only when the key was found, and
  // get<bool>() needs a boolean. A value such as 1 or "true" therefore reads as not configured.
  const bool on = configured != provider.end() && configured->is_boolean() && configured->get<bool>();
  return on ? QStringLiteral("Configured") : QStringLiteral("Not configured");
}

// Puts just the number of fields into the row, so 3 fields give "3 permitted fields" and no saved
// value is shown.
QString PrivacyCenterRules::profileSubtitle(const services::AutomationProfile& profile) {
  return QStringLiteral("%1 permitted fields").arg(profile.fields.size());
}

// An address that does not parse and one that parses without a host both end as an empty host, and
// so share the "saved website" wording. The rest of the address stays out of the row.
QString PrivacyCenterRules::draftSubtitle(const services::AutomationFormDraft& draft) {
  const std::optional<QUrl> url = foundation::parseUrl(draft.url);
  const QString host = url ? foundation::urlHost(*url) : QString();
  return QStringLiteral("Draft for ") + (host.isEmpty() ? QStringLiteral("saved website") : host);
}

}  // namespace varnel::pages
