#pragma once

#include <QString>

#include <optional>

namespace varnel::services {

// A line the address field or the New Tab page's box shows under itself about the text typed, with the
// button it offers (an empty label for none). The button acts on that text even once the field shows
// another: a press outside the field ends the edit before the button hears it.
struct OmniboxNote {
  QString text;
  QString action = QString();
  QString typed = QString();
};

// What the address field and the New Tab page's box offer for text the user chooses for: text that could
// be an address or a search, and a path followed by words (foundation::readTypedText). Neither is guessed.
class OmniboxChoice {
 public:
  static const QString kChooseOpenOrSearch;
  static const QString kLooksLikeAFile;
  static const QString kSearchTheWebForIt;

  // "Open " and the address as people read it.
  static QString openTitle(const QString& address);
  // "Search the web for “…”" with the text as typed.
  static QString webSearchTitle(const QString& text);
  // What Enter with no row picked says about the text: "Choose Open or Search" where it could be an address
  // or a search, the line about a file with "Search the web for it" for a path followed by words, nothing
  // for any other text, which Enter sends on.
  static std::optional<OmniboxNote> noteOnEnter(const QString& text);
  // Whether the user chooses for the text (noteOnEnter says something about it): the list then shows the
  // rows to choose between and nothing else.
  static bool isChosenFor(const QString& text);
  // Whether the list offers the row that hands the text to the assistant: not for text the user chooses
  // for, for text holding a user name with a password (foundation::holdsAPassword), nor for any other text
  // the browser tells about instead of opening or searching it (browser::OmniboxSubmit::refusal), which a
  // slip of the arrows would send to the cloud.
  static bool offersToAsk(const QString& text);
  // Whether the text may be sent for search completions while it is typed: only what Enter searches
  // without asking, and not what begins a user name and a password before their "@host" is typed
  // ("alice:hunter2", foundation::mayBeginAPassword).
  static bool sendsForCompletions(const QString& text);
};

}  // namespace varnel::services
