#pragma once

#include "model/Feed.h"

#include <QByteArray>
#include <QList>

#include <optional>

class SectionListView;

// Where a user is in a section list, by entry rather than by row, so that a
// new snapshot with entries added, removed or moved shows the same entries
// at the same height: the entry at the top of the view (or the current one,
// while it is in view) and the current entry, each with the entries around
// it, nearest first, to fall back on when it is gone.
//
// Finding them in the new rows looks around where they were first, which is
// where a refresh leaves them nearly always; only when one has gone or moved
// far are all rows read, on the thread pool for a long list.
class SectionPlace
{
public:
    // One entry of a place: its id as the feed keeps it, its row and how far
    // its top lay below the viewport's top (negative when scrolled past).
    struct Mark
    {
        QByteArray id;
        int row = -1;
        int offset = 0;
    };
    // An entry and the ones around it, the entry first, then the next row,
    // the previous one, the one after next, and so on.
    using Marks = QList<Mark>;

    // How many entries on each side are kept to fall back on.
    static constexpr int neighbours = 16;
    // How far from its old row an entry is looked for before reading all rows.
    static constexpr int nearby = 64;
    // Lists up to this long are read whole on the UI thread when that is needed.
    static constexpr qsizetype readHereUpTo = 20'000;

    SectionPlace() = default;
    // The place `list` shows of the entries at `positions` of `feed`.
    static SectionPlace of(const SectionListView &list, const Feed &feed, const QList<qsizetype> &positions);

    bool isEmpty() const { return m_view.isEmpty() && m_current.isEmpty(); }

    // Where each id of the place is in the new rows, -1 for one that is gone;
    // nullopt when that is not known without reading all rows.
    using Found = QList<int>;
    std::optional<Found> findNearby(const Feed &feed, const QList<qsizetype> &positions) const;
    // Reads all rows (any thread).
    Found findEverywhere(const Feed &feed, const QList<qsizetype> &positions) const;

    // Puts `list`, which now shows the new rows, back in this place from
    // what was found: the current entry current again (or the nearest that
    // remains), the entry at the top at the same height.
    void restore(SectionListView &list, const Found &found) const;

private:
    // The row of the first of `marks` that was found, and its mark.
    std::optional<std::pair<int, Mark>> resolve(const Marks &marks, const Found &found, qsizetype offset) const;

    Marks m_view;
    Marks m_current;
};
