#pragma once

#include <QString>

#include <functional>

namespace foundation {

// An address in its encoded form ("%C3%A9", "xn--") written as people read it: the escapes of a letter, a
// mark, a digit or a picture emoji beyond ASCII show as that character ("caf%C3%A9.html" reads
// "café.html", a Hindi or Russian path in its own script, "ｂａｎｋ", "😀"). Only the letters, marks and
// digits of the scripts in everyday use show, as Unicode's identifier profile (ICU's recommended set)
// names them, directly or by their compatibility form. Everything else could mislead the reader and stays
// escaped: every ASCII escape ("%20", "%2F", "%3F"), punctuation and symbols of every shape ("·", "؟",
// "╲", "♯", "＆"), spaces, controls, letters of scripts in limited use ("ᐟ", drawn as a small slash),
// characters drawn as nothing (default-ignorable ones), marks drawn over the character before them, a
// mark that would sit on an escape, and every character that reads as a delimiter of an address ("/",
// "\", "?", "#", "@", ":", ".", "%", "&" or "="), by its compatibility form ("／", "？"), as the URL
// Standard's host reading maps it ("。") or as a known confusable ("ノ", "丿", "Ɂ"), which ICU's spoof
// checker names by its skeleton. Escapes that form no valid UTF-8 stay as well. An escape is shown
// decoded only where encoding the character again gives the same text back, so the shown form, read as
// an address, names the same bytes. Hosts are in their ASCII form already and stay as they are. A
// character `drawable` refuses, one no installed font draws, stays escaped as well: a box tells one
// character from no other, and a run of text with such a character draws the characters around it, the
// host's digits too, as boxes. No test means every character is drawn. All are linear in the length of
// the text.

// For showing an address where nobody edits or copies it (the unfocused address field, tooltips, the
// agent's sheets): right-to-left letters are shown, each segment held in its place (segmentsInOrder).
QString readableAddress(const QString& encoded, const std::function<bool(char32_t)>& drawable = {});

// For an address a person edits, selects or copies (the address field while editing, a selectable full
// address): no invisible marks, which would travel with the copied text, and so the letters of
// right-to-left scripts stay escaped, where laid out they would carry the segments around them out of
// order.
QString editableAddress(const QString& encoded, const std::function<bool(char32_t)>& drawable = {});

// The address with the letters of every script shown and no marks: to compare with what a person types
// or to build a shown form from. Laid out as it stands, right-to-left letters in it can swap the segments
// around them and draw the whole address from the right; show it only through segmentsInOrder.
QString readableLetters(const QString& encoded, const std::function<bool(char32_t)>& drawable = {});

// A readable address laid out from the left with its scheme and host first, whatever its path holds: when
// it holds right-to-left text, every "/", "?", "#", "&" and "=" after the scheme's "//" stands between
// two left-to-right marks (U+200E), so right-to-left text stays inside its own segment. Text without
// right-to-left characters comes back unchanged.
QString segmentsInOrder(const QString& readable);

}  // namespace foundation
