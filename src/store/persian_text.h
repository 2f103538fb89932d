// SPDX-License-Identifier: GPL-3.0-or-later
// Persian text as people type and look it up: the search form of a text, and alphabetical order.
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

}  // namespace store
