#pragma once

#include <QString>

namespace varnel::devtools {

// The fixed scripts through which the panels read the page. Each runs in the isolated world of the
// app's scripts and answers with the JSON text of its result, or of an object with only an `error`.
// Texts from outside (a selector, an address, a CSS declaration) enter only as JSON string literals.
namespace page_scripts {

// The element tree: at most 350 elements and 8 levels below the root, 8 attributes each cut to 180
// characters and 100 characters of own text; no "value" or "on..." attributes and no text of form
// controls or editable areas. An element's selector is "#id" only when no other element has its id.
// `parsing` tells whether the document was still being parsed.
QString domSnapshot();
// true once the document has been parsed: at once, or when the parser reaches its end.
QString documentParsed();
// Style, rules (at most 40, after at most 1500 visited), computed style, box, inline handlers and
// semantics of the first element matching the selector.
QString elementDetails(const QString& selector);
// Sets one declaration on the element's own style when the engine supports it.
QString inlineStyle(const QString& selector, const QString& property, const QString& value);
// The document's address and the first resources of its timeline: at most 2000 addresses, none
// longer than 32768 characters.
QString resourceList();
// The text of one resource fetched from inside the page, cut after 200000 characters.
QString loadSource(const QString& url);
// Local and session storage, and the cookies page script can see.
QString storage();
QString storageEstimate();
QString navigationTiming();

}  // namespace page_scripts

}  // namespace varnel::devtools
