#pragma once

#include "model/AppSnapshot.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <string_view>

// Finding entries by typed text. An entry matches when its title, subtitle,
// meta or badge contains the text, with case folded and diacritics dropped on
// both sides, so "zurich" finds "Zürich" and "ZÜRICH", "bjorn" finds "Bjørn"
// and "istanbul" finds "İSTANBUL".
namespace FeedSearch {

// The form both sides are compared in, a code point at a time: full Unicode
// case folding, the canonical decomposition without its combining marks,
// and Latin letters beyond ASCII as ICU's Latin-ASCII transliteration writes
// them (ø as o, ł as l, æ as ae, ß as ss). Other scripts keep their letters.
QString fold(QStringView text);

// fold() of a text as a feed stores it (UTF-8), into `out`, reusing its
// storage: nearly every text of a real feed is folded without an allocation.
void foldInto(std::string_view text, QString &out);

// How many entries a pass looks at between two looks at its cancellation.
inline constexpr qsizetype cancellationStride = 4096;

// The positions of `positions` whose entries of `feed` contain `foldedNeedle`
// (a result of fold(); an empty one matches every entry), in the given order. Asks `cancelled` every cancellationStride
// entries and gives nothing once it says yes: a newer question has made the answer useless.
std::optional<QList<qsizetype>> filter(const Feed &feed, const QList<qsizetype> &positions, QStringView foldedNeedle,
                                       const std::function<bool()> &cancelled = {});

} // namespace FeedSearch
