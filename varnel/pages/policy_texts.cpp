/*
 * Holds the fixed wording of the terms of service and the privacy policy, and a table of outside
 * providers with links to their own policies. Each of the three functions builds its list on the
 * first call and returns a reference to that same list from then on, so callers share one copy and
 * cannot alter it. The two documents use the same section type, a title followed by its
 * paragraphs, while the providers have a type of their own. Nothing is computed or looked up here,
 * so the wording follows the app's behaviour only as far as it is edited to match.
 */
#include "varnel/pages/policy_texts.h"

namespace varnel::pages {

// Returns five sections in reading order, each with a title and a single paragraph. The element
// type is the one the privacy policy uses, so code that can show one document can show the other.
// The paragraph still sits in a list of its own, which is why each text has an inner pair of
// braces; a second paragraph would go in there after a comma, without any change to the type.
const QList<PrivacyPolicySection>& PolicyTexts::termsOfService() {
  // A function-local static is built when control first reaches it, and C++ guarantees that this
  // happens once even if several threads call together. Inside a QStringLiteral the neighbouring
  // quoted pieces are joined with nothing between them, so each piece but the last needs its own
  // trailing space: "respect other " and "people’s" give "respect other people’s", and without the
  // space the words would run together. The curly apostrophes are not ASCII, so the source has to
  // be saved and compiled as UTF-8 for them to come out right.
  static const QList<PrivacyPolicySection> sections{
      {QStringLiteral("Using VARNEL"),
       {QStringLiteral("VARNEL is provided by Olvek Industries. Use the browser lawfully and respect other "
                       "people’s privacy, intellectual property and account access. You are responsible for "
                       "the websites you visit and the actions you choose to take.")}},
      {QStringLiteral("Websites and external services"),
       {QStringLiteral("Websites and services accessed through VARNEL have their own terms and privacy "
                       "practices. A link, news headline or AI response is not an endorsement. Features and "
                       "service availability may change.")}},
      {QStringLiteral("AI and your choices"),
       {QStringLiteral("Requests you submit to OLVEK AI are processed outside your device. AI can make "
                       "mistakes; review information and proposed actions before relying on them. You can "
                       "disable cloud AI and manage sharing in Privacy Center. Read the Privacy Policy for "
                       "processing details.")}},
      {QStringLiteral("Accounts and family browsing"),
       {QStringLiteral("Keep your account and device credentials secure. Parents can set up the separate "
                       "Family browsing mode on supported Android devices and should supervise their child’s "
                       "use. Device controls do not replace parental supervision.")}},
      {QStringLiteral("Your data and access"),
       {QStringLiteral("You can stop using VARNEL at any time. Export anything you want to keep before "
                       "clearing app data or uninstalling. Local deletion does not delete accounts or data "
                       "held by other services. Nothing here limits rights you have under applicable law.")}},
  };
  // The reference stays valid until static objects are destroyed at program exit, so a page may
  // keep it instead of copying. Taking a copy is cheap as well, because QList shares its data
  // until one side is changed.
  return sections;
}

// Returns twelve sections of two to six paragraphs each. The limits quoted in them are plain
// prose, not values read from the code that applies them: 500 history entries, 12 recent searches,
// 200 download records, five guest messages, and safety records kept for 7 days by default with at
// most 500 of them. Whoever changes such a limit, a default switch or a storage place elsewhere
// has to change the sentence here by hand, because no compiler error will point to it.
const QList<PrivacyPolicySection>& PolicyTexts::privacyPolicy() {
  // The text is the same on every platform and in every language: no sentence is chosen by a
  // condition, and the literals do not pass through tr(). Sentences about Linux or about "this
  // platform" are therefore fixed wording, and a build for another system would show them
  // unchanged. In the braces, a comma between two QStringLiteral calls starts a new paragraph,
  // while quoted pieces inside one call belong to the same paragraph. The first section thus has
  // two paragraphs, although its text is spread over eight quoted pieces.
  static const QList<PrivacyPolicySection> sections{
      {QStringLiteral("Who operates VARNEL"),
       {QStringLiteral(
            "VARNEL is made and operated by Olvek Industries, which is responsible for the privacy "
            "and security of the app and of the OLVEK services it connects to. No statutory "
            "grievance officer, data protection officer or regional representative has been "
            "appointed yet."),
        QStringLiteral(
            "The first release is planned for one market and one distribution channel, which the "
            "final version of this policy will name. A monitored channel for privacy requests and a "
            "postal address are still being set up. This draft describes how the app works; it is "
            "not a declaration of compliance with any law.")}},
      {QStringLiteral("Information stored on your device"),
       {QStringLiteral(
            "Your browser profile on this device holds your regular tabs, browsing history, "
            "bookmarks, reading list, recent searches, shortcuts, preferences and download records. "
            "Browsing history and saved AI conversations are on by default; you can turn either "
            "off in Privacy Center."),
        QStringLiteral(
            "History keeps at most 500 entries, recent searches at most 12 and download records at "
            "most 200; the oldest are removed as new ones arrive."),
        QStringLiteral("Automation records such as watches, reminders, scheduled research and workflows stay "
                       "on this device. Form profiles, form drafts and the password vault are kept in the "
                       "system’s secure storage and are never offered to AI tools. Saved checks run only "
                       "while the browser is open."),
        QStringLiteral(
            "Nothing is synchronised to other devices. Everyone who uses the same operating-system "
            "account on this device shares this data.")}},
      {QStringLiteral("Websites, cookies and permissions"),
       {QStringLiteral(
            "Websites you visit receive ordinary requests from the browser and keep their cookies, "
            "caches and storage in the web engine, apart from your OLVEK account credentials."),
        QStringLiteral(
            "When a site asks for a permission, VARNEL asks you first. A permission needs a verified "
            "origin and an active page, lasts for the current session and can be revoked in "
            "Privacy Center, which reloads the affected pages. Requests the browser does not "
            "support are denied, unsolicited pop-ups are blocked and certificate checks stay on."),
        QStringLiteral(
            "Clearing browsing data can remove browsing history, recent searches, download history, "
            "local AI conversations, agent safety records, website cookies, cached files and "
            "website storage. Clearing download history leaves the downloaded files on disk.")}},
      {QStringLiteral("Private browsing"),
       {QStringLiteral(
            "Private tabs and their AI conversations stay out of history, tab restoration and saved "
            "chats; bookmarks and files you save from a private tab remain. Cloud AI is off in "
            "private tabs by default and asks again for each tab."),
        QStringLiteral(
            "On Linux, private tabs use Qt WebEngine off-the-record storage, which is kept in memory "
            "rather than on disk. Private browsing does not hide your traffic from websites, your "
            "network or your internet provider.")}},
      {QStringLiteral("AI requests and external processing"),
       {QStringLiteral("Prompts you send to the assistant or the agent go to the OLVEK cloud of Olvek "
                       "Industries. Onboarding records that you were shown this notice before your first "
                       "request."),
        QStringLiteral(
            "Sharing page context, selected text, other tabs and uploaded files with OLVEK is off by "
            "default; the browser asks when a request needs one of them, and you can change each "
            "choice in Privacy Center."),
        QStringLiteral(
            "The OLVEK cloud provides AI chat, AI search and text recognition. If you connect the "
            "optional backend service, it may use OpenAI, Anthropic, Google Gemini or Groq for AI, "
            "Brave, Wikipedia or DuckDuckGo for search, and Google Translate for translation."),
        QStringLiteral("Retention periods, use for model training and processing locations of these services "
                       "are still being verified and will be stated here before release."),
        QStringLiteral("Text recognition asks before each file, and the automatic redaction of secrets and "
                       "personal details has limits. Web content is treated as untrusted: every agent action "
                       "passes a permission check, and submitting forms and filling sensitive fields stay in "
                       "your hands.")}},
      {QStringLiteral("Search, icons, voice and downloads"),
       {QStringLiteral("The home page shows news headlines from a public publisher’s feed. They are off in "
                       "private tabs and in child mode, and you can turn them off."),
        QStringLiteral(
            "Searches go to the search engine you choose; OLVEK Search sends them to the OLVEK cloud. "
            "Search suggestions (from Google, with DuckDuckGo as a fallback) and site icons are off "
            "by default; when turned on, icons are requested only from the sites themselves."),
        QStringLiteral(
            "Voice input is not offered on this platform. Answers read aloud use your device’s own "
            "voice; cloud speech is offered only on other platforms."),
        QStringLiteral("Downloads contact the site they come from. Finished files get file-type checks, but "
                       "VARNEL does not scan them for malware.")}},
      {QStringLiteral("Accounts, diagnostics and optional services"),
       {QStringLiteral("Signing in to OLVEK opens the OLVEK sign-in page in a private view. The resulting "
                       "session is kept in the system’s secure storage, never in plain files."),
        QStringLiteral(
            "Without an account you can send five assistant messages from this device. The count and "
            "a random device identifier are stored locally, and the identifier goes to the OLVEK "
            "cloud with guest requests."),
        QStringLiteral(
            "Search measurement is optional and off by default. When you turn it on, it sends counts "
            "of searches without the words you searched for or the pages you visited. Counts wait "
            "in a local queue for at most 7 days and 500 events, and you can ask for the shared "
            "data to be deleted."),
        QStringLiteral(
            "The agent keeps safety records of its actions on this device: what it did and whether it "
            "was allowed, never page contents or form values. They are kept for 7 days by default "
            "(you can choose 0, 7 or 30 days), at most 500 of them, and older ones are removed "
            "whenever the records are read."),
        QStringLiteral(
            "If you connect the optional backend service, it keeps its own sessions, safety records "
            "(up to 500 events for 24 hours) and short-lived workspaces, which end after two hours."),
        QStringLiteral("VARNEL has no payment checkout and never asks for payment details.")}},
      {QStringLiteral("Retention, deletion and your choices"),
       {QStringLiteral(
            "Privacy Center lets you change the AI and sharing switches, clear browsing data, delete "
            "saved form data, manage site permissions and safety records, and export your data."),
        QStringLiteral(
            "Turning off remembered chats deletes the saved conversations. Signing out ends the "
            "session on this device and asks OLVEK to revoke its tokens, but it does not delete your "
            "account."),
        QStringLiteral(
            "How data held in the OLVEK cloud is retained and deleted is still being verified and will "
            "be described here before release.")}},
      {QStringLiteral("Rights, regions and complaints"),
       {QStringLiteral("Your rights depend on the law that applies to you; the controls in this app work the "
                       "same everywhere."),
        QStringLiteral(
            "Where they apply, VARNEL is meant to follow India’s Digital Personal Data Protection "
            "framework, the EU and UK data protection rules and California’s privacy requirements."),
        QStringLiteral(
            "You can choose a broad region in Privacy Center; the browser never asks for your precise "
            "location for it. A verified contact for privacy requests is still pending, and no "
            "unverified address is published.")}},
      {QStringLiteral("Children and protected users"),
       {QStringLiteral("Family browsing is set up by a parent on supported Android devices and asks for no "
                       "birthday."),
        QStringLiteral(
            "The child’s browsing runs with separate storage and without cloud, AI, voice or other "
            "remote services. It is limited to parent-approved HTTPS reading sites, with scripts, "
            "forms, frames, pop-ups, uploads, microphone and location turned off, and no history is "
            "kept."),
        QStringLiteral(
            "Parents use the device’s own credential to change settings or leave child mode. VARNEL "
            "does not claim legal parental consent or age assurance.")}},
      {QStringLiteral("Ad filtering and rule updates"),
       {QStringLiteral(
            "Ad and tracker filtering uses a filter engine with local EasyList and EasyPrivacy rules "
            "and the exact sites you exempt. It works only inside the browser; VARNEL contains no "
            "advertising SDK, takes no payment for allowlisting and injects no affiliate links."),
        QStringLiteral("The rules ship with the app and, on Linux, are updated with new releases of the app. "
                       "Child mode makes no update requests.")}},
      {QStringLiteral("Security and policy updates"),
       {QStringLiteral(
            "Safeguards include secure storage for credentials, authenticated backend requests, tool "
            "permissions scoped to each task, actions you review, redaction before AI requests, "
            "destination checks and size-limited safety logs. They reduce risk but cannot remove "
            "it."),
        QStringLiteral(
            "The version and date at the top of this page say which text applies. Material changes "
            "to how data is handled will come with updated information and, where needed, a new "
            "request for your consent.")}},
  };
  // The last section tells readers that the version and date at the top of the page say which text
  // applies. Neither of them is part of this list, so an edit to the wording does not move them;
  // they have to be updated together with it, or the page would show new text under an old
  // version.
  return sections;
}

// Returns eight notices, each with a provider's name, a short phrase on what it is used for, and
// the address of its own privacy policy. The list has one entry per provider, not per use: the
// Google entry covers Gemini, Translate and suggestions with a single link. The privacy policy's
// section on AI requests also names several of these services in prose, so adding or dropping a
// backend provider means editing both places. The order is the order written here, as nothing
// sorts it.
const QList<PrivacyProviderNotice>& PolicyTexts::providers() {
  // The QUrl objects are parsed from their strings when the list is first built, not at compile
  // time. QUrl reports a malformed address through isValid() rather than by throwing, and nothing
  // here asks, so a typing error in a link would compile and go unnoticed until the link is used.
  // The three fields of an entry are matched by position, and the first two are both strings:
  // swapping name and purpose would also compile.
  static const QList<PrivacyProviderNotice> notices{
      {QStringLiteral("OpenAI"), QStringLiteral("Optional backend AI, when configured"),
       QUrl(QStringLiteral("https://openai.com/policies/privacy-policy/"))},
      {QStringLiteral("Anthropic"), QStringLiteral("Optional backend AI, when configured"),
       QUrl(QStringLiteral("https://www.anthropic.com/legal/privacy"))},
      {QStringLiteral("Google"), QStringLiteral("Optional Gemini, Translate and suggestions"),
       QUrl(QStringLiteral("https://policies.google.com/privacy"))},
      {QStringLiteral("Groq"), QStringLiteral("Optional backend AI, when configured"),
       QUrl(QStringLiteral("https://groq.com/privacy-policy/"))},
      {QStringLiteral("Sarvam AI"), QStringLiteral("Optional OLVEK speech synthesis"),
       QUrl(QStringLiteral("https://www.sarvam.ai/privacy-policy"))},
      {QStringLiteral("Brave Search"), QStringLiteral("Optional backend search, when configured"),
       QUrl(QStringLiteral("https://search.brave.com/help/privacy-policy"))},
      {QStringLiteral("DuckDuckGo"), QStringLiteral("Optional suggestions and backend search fallback"),
       QUrl(QStringLiteral("https://duckduckgo.com/privacy"))},
      {QStringLiteral("Wikimedia"), QStringLiteral("Backend encyclopedia search fallback"),
       QUrl(QStringLiteral("https://foundation.wikimedia.org/wiki/Policy:Privacy_policy"))},
  };
  // As with the two documents, callers get the one shared list, so a pointer or reference to an
  // entry stays good between calls. The list is const and is never rebuilt, which also makes
  // reading it from several threads free of races.
  return notices;
}

}  // namespace varnel::pages
