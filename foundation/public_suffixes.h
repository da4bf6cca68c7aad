#pragma once

#include <QString>

namespace foundation {

// Whether the name is a public suffix: a name under which anyone may register their own, such as "com",
// "co.uk", "рф" or its ASCII form "xn--p1ai". Only the list's own rules count; a name the list does not
// know is no public suffix. The list is the newest one the build machine had, the one the ad-block library
// tells sites apart by.
bool isPublicSuffix(const QString& name);
// Whether the name is one someone could have registered, or lies under one: it is longer than its public
// suffix. Here the list's implicit "*" rule counts, as browsers count it: a top-level name the list does
// not know is public, so "example" is no registrable name and "www.example" is one.
bool isRegistrableName(const QString& name);

}  // namespace foundation
