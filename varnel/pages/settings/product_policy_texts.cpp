/*
 * Holds two long user-facing texts, one on ad filtering and one for parents, as lists of titled
 * sections with paragraphs. Each function builds its list on the first call and hands out that
 * same list afterwards, so the two share no state and can be asked for in either order. The words
 * make promises about product behaviour, such as what child mode switches off or how rule updates
 * are checked. Nothing in this code enforces them, so a change to that behaviour calls for a
 * change to the text as well.
 */
#include "varnel/pages/settings/product_policy_texts.h"

namespace varnel::pages {

// The reference points at one list that lives until the program shuts down, so a caller may keep
// it and need not copy. Being const, it can be walked with a range-for without detaching the
// implicitly shared QList. Sections and their paragraphs stand in reading order: "Your choices",
// for example, is the second section and has three paragraphs, on exceptions, pop-ups and
// resetting.
const QList<PrivacyPolicySection>& adFilteringPolicy() {
  // Each entry is a title followed by a braced list, even where that list has one paragraph, as in
  // "Sources and licences". The adjacent pieces inside a QStringLiteral are joined with nothing
  // between them, so a piece that continues must end in a space: without it, "EasyList and " and
  // "EasyPrivacy" would run together. A comma after the closing bracket of a QStringLiteral starts
  // a new paragraph.
  static const QList<PrivacyPolicySection> sections{
      {QStringLiteral("What is filtered"),
       {QStringLiteral(
            "On Android and Linux, VARNEL filters with the Varnel filter engine and the EasyList and "
            "EasyPrivacy rules that come with the app. Matching happens on your device. Supported "
            "webpage ad requests, trackers, banners and overlays are filtered. Filtering does not remove "
            "every ad or inspect the content of every video."),
        QStringLiteral(
            "Filtering is limited to webpages opened inside VARNEL. VARNEL does not block advertising in "
            "other apps. There is no VARNEL ad SDK, paid allowlisting, replacement advertising or "
            "affiliate-link injection in this implementation.")}},
      {QStringLiteral("Your choices"),
       {QStringLiteral(
            "Settings → Privacy and security contains ad-filter exceptions. An exception disables "
            "filtering for the exact website host you choose. Reload open pages after changing it. If a "
            "page breaks, use a specific site exception rather than disabling protection for every "
            "website."),
        QStringLiteral(
            "Pop-up permission is separate. Always show asks you to confirm, then saves a pop-up permission "
            "for the website origin of the page whose pop-up was blocked; Allow for this visit is "
            "temporary. Ad filtering remains active. Allowing pop-ups opens the window blocked last while "
            "its page is still shown; a blocked download is not started again: press the website button "
            "again."),
        QStringLiteral(
            "Reset site permissions and exceptions removes pop-up grants and ad-filter exceptions. "
            "Clearing website cookies alone does not remove those permissions.")}},
      {QStringLiteral("Lists and updates"),
       {QStringLiteral(
            "The app includes a versioned rule bundle. Linux rules are refreshed with app releases. "
            "Android network rule updates are enabled only when a publishing HTTPS endpoint and signing "
            "public key are configured. Supported updates are bounded, signature-checked and installed "
            "atomically; a failed update retains the last working rules. Android update checks are "
            "limited to once per 24 hours while the app is active."),
        QStringLiteral(
            "Filter checks do not send browsing URLs, website cookies, account tokens, referrers or "
            "installation identifiers. The publishing server can see ordinary network metadata, "
            "including the IP address. Child mode loads the local rule bundle and never starts its own "
            "update request."),
        QStringLiteral(
            "Updated lists contain filtering rules and CSS selectors. Executable page helpers are bundled "
            "with the application; list updates do not install arbitrary JavaScript or native programs.")}},
      {QStringLiteral("Sources and licences"),
       {QStringLiteral(
           "The Varnel filter engine is distributed under MPL-2.0; its source, build instructions and "
           "notices accompany the release distribution. EasyList and EasyPrivacy attribution and "
           "redistribution use their CC BY-SA licence option. The notices that come with the app give "
           "versions and source links.")}},
  };
  // Returning a reference works because the list is static; a plain local would be gone before the
  // caller could read it.
  return sections;
}

// Built and returned in the same way as the ad-filtering text, from its own static list: three
// sections with two, three and four paragraphs.
const QList<PrivacyPolicySection>& familyParentGuide() {
  // Initialised once even if several threads make the first call together, and independent of the
  // order in which other globals are set up. The text has characters outside ASCII, such as the
  // apostrophe in "browser’s" here and the arrow in "Settings → Privacy and security" above, so
  // the compiler has to read this source as UTF-8.
  static const QList<PrivacyPolicySection> sections{
      {QStringLiteral("Getting started"),
       {QStringLiteral(
            "Android setup asks whether the browser is for an adult or a child before starting adult "
            "account and cloud services. No exact date of birth is requested. Child mode requires Android "
            "9 or later, an available filtering engine and a parent-controlled device screen lock. "
            "Unsupported storage or filtering configurations stop child browsing."),
        QStringLiteral(
            "Parents add age-appropriate HTTPS websites using the Parent controls screen. There are no "
            "preapproved websites. Each approved host and its pages become available; other resource "
            "hosts and redirected destinations stay blocked until separately approved. Review a site "
            "before adding it, including content and advertising that may change over time.")}},
      {QStringLiteral("What the child can use"),
       {QStringLiteral(
            "The current child experience is a reading browser with large website buttons. Scripts, "
            "forms, frames, pop-ups, unrestricted search, file uploads, microphone and location are "
            "disabled. Interactive sites may not work. A website allowlist is not a guarantee that every "
            "page or future change is appropriate."),
        QStringLiteral(
            "There are no OLVEK accounts, guest AI identifiers, cloud AI/OCR, agents, voice, remote "
            "suggestions, trending requests or remote icon services in the child process. Website "
            "requests still contact the approved websites and their approved resources."),
        QStringLiteral(
            "Child website storage is separate from the adult WebView store. Child navigation does not "
            "create ordinary browser history. Parents can clear child website data independently. Adult "
            "tabs, credentials, saved chats and files are not supplied to the child interface.")}},
      {QStringLiteral("Parent controls"),
       {QStringLiteral(
            "Adding/removing websites, clearing child website data, download handoff and leaving child "
            "mode require Android device credentials. Keep the device PIN/password private from the "
            "child. Knowing that credential allows someone to act as the parent."),
        QStringLiteral(
            "A download may be handed to another app only after parent authentication and an explicit "
            "warning that the other app is outside child controls. Supervise that handoff. Returning to "
            "VARNEL stays in child mode until a parent unlocks it."),
        QStringLiteral(
            "Back, activity restoration and reopening VARNEL retain child mode. The operating system and "
            "other installed apps are outside this browser’s controls. VARNEL is not a device-wide "
            "parental-control or kiosk application."),
        QStringLiteral(
            "Device authentication is a local access control. It is not verifiable parental consent under "
            "privacy law. The operator must establish any applicable consent, provider eligibility, "
            "rights and release review obligations before a public family release.")}},
  };
  return sections;
}

}  // namespace varnel::pages
