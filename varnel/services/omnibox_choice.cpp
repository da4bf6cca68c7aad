/*
 * Decides what may be done with typed text that cannot simply be sent on. Each decision trims the
 * text and has foundation::readTypedText sort it into a kind; noteOnEnter turns two of those kinds
 * into a note, and isChosenFor and offersToAsk build on that answer, so the note and the rows
 * agree on which text needs a choice.
 */
#include "varnel/services/omnibox_choice.h"

#include "foundation/readable_address.h"
#include "foundation/typed_address.h"
#include "varnel/browser/omnibox_submit.h"

namespace varnel::services {

const QString OmniboxChoice::kChooseOpenOrSearch = QStringLiteral("Choose Open or Search");
const QString OmniboxChoice::kLooksLikeAFile =
    QStringLiteral("This looks like a file or folder on your device. Varnel opens web addresses only.");
const QString OmniboxChoice::kSearchTheWebForIt = QStringLiteral("Search the web for it");

QString OmniboxChoice::openTitle(const QString& address) {
  return QStringLiteral("Open ") + foundation::readableAddress(address);
}

QString OmniboxChoice::webSearchTitle(const QString& text) {
  return QStringLiteral("Search the web for “") + text.trimmed() + QStringLiteral("”");
}

std::optional<OmniboxNote> OmniboxChoice::noteOnEnter(const QString& text) {
  const QString typed = text.trimmed();
  switch (foundation::readTypedText(typed).kind) {
    case foundation::TypedTextKind::addressOrWords:
      // The empty action leaves this note without a button, since the list already holds both rows
      // to pick from.
      return OmniboxNote{kChooseOpenOrSearch, QString(), typed};
    case foundation::TypedTextKind::pathAndWords:
      return OmniboxNote{kLooksLikeAFile, kSearchTheWebForIt, typed};
    // No default label, so a compiler that warns about unhandled enumerators points here when a
    // kind is added.
    case foundation::TypedTextKind::empty:
    case foundation::TypedTextKind::words:
    case foundation::TypedTextKind::address:
    case foundation::TypedTextKind::path:
    case foundation::TypedTextKind::invalidAddress:
      break;
  }
  return std::nullopt;
}

bool OmniboxChoice::isChosenFor(const QString& text) { return noteOnEnter(text).has_value(); }

bool OmniboxChoice::offersToAsk(const QString& text) {
  const QString typed = text.trimmed();
  return !isChosenFor(typed) && !foundation::holdsAPassword(typed) && !browser::OmniboxSubmit::refusal(typed);
}

bool OmniboxChoice::sendsForCompletions(const QString& text) {
  const QString typed = text.trimmed();
  // Stricter than offersToAsk: one kind passes, so a kind added later stays unsent until it is
  // named here.
  return foundation::readTypedText(typed).kind == foundation::TypedTextKind::words &&
         !foundation::mayBeginAPassword(typed);
}

}  // namespace varnel::services
