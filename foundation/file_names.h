#pragma once

#include <QString>

namespace foundation {

// The longest file name safeFileName hands out, in UTF-16 code units and in UTF-8 bytes. The bytes
// leave room within Linux's 255-byte names for a " (9999)" and a ".<uuid>.part" behind it.
inline constexpr qsizetype kMaxFileNameUnits = 180;
inline constexpr qsizetype kMaxFileNameBytes = 200;

// A name from outside (a page, a server, a planner) made safe to write and to show. Path separators,
// ":", "*", "?", quotes, "<", ">", "|", control characters (C0, DEL and C1, which covers line breaks,
// NUL and terminal escapes), the Unicode line and paragraph separators, characters drawn like a slash
// or a backslash, halves of surrogate pairs standing alone, and the code points that draw nothing
// (zero-width spaces and joiners, word joiners, the marks that reorder text on screen: a right-to-left
// override makes "photo<RLO>gnp.sh" read as "photohs.png"), and the blank Braille pattern each become
// one "_". Joiners and variation selectors stay right after a letter of a script that needs them (not a
// Latin, Greek or Cyrillic one), a symbol or the mark on one, and in an emoji keycap; after a digit or a
// plain letter they only make a name look like another. The blank run right before the extension (spaces
// of any width, or invisible ones) becomes one "_", so "report.pdf<120 spaces>.exe" shows what it is, and
// such characters and dots at the end go, so that the extension read is the one the file has.
// Leading dots go, so no name hides itself or lands on a dotfile; a blank name becomes
// "download_<milliseconds>"; a long name is cut keeping its extension (an extension that leaves no
// room counts as none). Never splits a surrogate pair.
QString safeFileName(const QString& name);

}  // namespace foundation
