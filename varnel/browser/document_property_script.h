#pragma once

#include <QString>

namespace varnel::browser {

// The expression that reads the property `name` of the page's document through its prototype's getter.
// Read directly, a property can be any element the page gives that name (<img name="readyState">). The
// engine keeps a document's named elements out of the app's isolated world, but not out of the page's
// own, and a script should not depend on which world it runs in.
QString documentPropertyScript(const QString& name);

}  // namespace varnel::browser
