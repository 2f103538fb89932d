// SPDX-License-Identifier: GPL-3.0-or-later
// Persian text as people type and look it up: the search form of a text, alphabetical order,
// and whether a typed name shows anything at all.
#pragma once

#include <QCollator>
#include <QString>

namespace store {

// The form in which a search compares texts. Persian keyboards differ in the letters they type
// for yeh and kaf, and writers differ in their use of the joining marks, so:
// - Arabic yeh (ي, U+064A) and alef maksura (ى, U+0649) become Persian yeh (ی, U+06CC);
// - Arabic kaf (ك, U+0643) becomes keheh (ک, U+06A9);
// - the zero-width non-joiner (U+200C) and tatweel (ـ, U+0640) are dropped;
// - letters are lower-cased.
// Only for comparing: stored and shown texts are never changed.
QString search_key(const QString& text);

// The text order of lists a Persian reader scans (drop-downs, product grids): Persian
// alphabetical order, so پ follows ب, چ follows ج, ژ follows ز and گ follows ک, rather than
// the letters' code-point order.
QCollator persian_collator();

// True when the text would show nothing: every code point is white space (Unicode White_Space)
// or an invisible format character (category Cf: the zero-width space, non-joiner and joiner,
// the byte-order mark, the direction marks and isolates...). An empty text is invisible. A
// name made of such characters alone counts as missing; a name that merely contains them (the
// non-joiner inside a Persian word) is a name, and stored names are never rewritten.
bool is_invisible(const QString& text);

}  // namespace store
