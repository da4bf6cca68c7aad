/*
 * Supplies the fixed wording of the help page as lists of headings and texts, one list for the
 * how-to tile and one for the questions tile. Each call builds its list afresh from constants, so
 * callers may change their copy. Having entries is what makes a help tile expandable, so an
 * emptied list would turn its tile into one that runs an action instead.
 */
#include "varnel/pages/help_texts.h"

namespace varnel::pages {

// Long texts are split into adjacent literals that the compiler joins without adding anything, so
// each piece but the last needs its own trailing space. Several answers quote names the reader is
// to look for on screen, such as "Reading List" and "New Incognito tab", and have to change
// together with those labels.
QList<HelpEntry> HelpTexts::howTo() {
  return {
      {QStringLiteral("Search from the address bar"),
       QStringLiteral(
           "Type anything that is not a web address and VARNEL searches with your chosen engine. For a site "
           "directly, type its name and tap the suggestion, or type the full address.")},
      {QStringLiteral("Switch between Search and AI"),
       QStringLiteral(
           "The Search and AI chips of the new-tab search box decide what happens when you submit there, and "
           "the address bar's \"Ask OLVEK\" row sends what you typed to the assistant. Search opens a "
           "results page; AI sends the query to the assistant panel instead. Typing never changes the mode "
           "on its own.")},
      {QStringLiteral("Save a page for later"),
       QStringLiteral(
           "Open the menu and choose Reading List to see what you have saved. This browser adds no pages to "
           "it; the star in the address bar keeps a page in Bookmarks instead.")},
      {QStringLiteral("Downloads"),
       QStringLiteral(
           "A download shows a progress card at the foot of the page and in Downloads. Finished files stay "
           "under Download history, where they can be opened, shared, or deleted from disk.")},
      {QStringLiteral("Privacy controls"),
       QStringLiteral(
           "Press the site information button at the left of the address bar to see the connection in use "
           "on the current page "
           "and what VARNEL does and does not do about tracking. This build blocks ad and tracker requests "
           "but keeps no blocked count. Private tabs, which leave no history on this device, are opened "
           "with \"New Incognito tab\" in the menu.")},
  };
}

// Statements about behaviour, such as when suggestions are fetched from a service, are plain text
// that nothing here ties to the settings they describe, so a change there needs a matching edit
// here.
QList<HelpEntry> HelpTexts::questions() {
  return {
      {QStringLiteral("Why does a site show a different page than on Chrome?"),
       QStringLiteral(
           "VARNEL renders with Qt WebEngine on your platform. A site that requires a feature that engine "
           "does not provide will fall back to a simpler version of itself.")},
      {QStringLiteral("Is search sent to a server?"),
       QStringLiteral(
           "Only to the search engine you selected, the same way any browser does. Suggestions are built on "
           "your device from your open tabs, history and bookmarks — they are fetched from a suggestion "
           "service only while \"Online query suggestions\" is on in Privacy Center.")},
      {QStringLiteral("Where do downloaded files go?"),
       QStringLiteral(
           "The location shown in the Downloads screen, which you can change there. VARNEL never installs "
           "a downloaded file for you, and warns before fetching an installer or archive.")},
  };
}

}  // namespace varnel::pages
