/*
 * Remembers by id which entries a list shows and has current, and puts the list back on them once
 * its rows have changed. The order is fixed: of() reads the list while it still shows the old
 * rows, findNearby or, if that gives nullopt, findEverywhere looks for the ids in the new rows,
 * and restore() runs when the list holds those rows. A Found is one flat list, with the results
 * for m_view first and those for m_current after them, so the second part is read at an offset of
 * m_view.size().
 */
#include "ui/screens/SectionPlace.h"

#include "ui/screens/SectionListView.h"

#include <QScrollBar>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace {

std::string_view idAt(const Feed &feed, const QList<qsizetype> &positions, qsizetype row)
{
    return feed.text(positions.at(row), Feed::Field::id).value_or(std::string_view());
}

std::string_view viewOf(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// The marks of the row `row` of `list` and of the rows around it.
SectionPlace::Marks marksAround(const SectionListView &list, const Feed &feed, const QList<qsizetype> &positions,
                                int row)
{
    SectionPlace::Marks marks;
    const int scrolled = list.verticalScrollBar()->value();
    const auto add = [&](int at) {
        // Rows past either end are skipped, so a place near the start or end of the list has fewer
        // marks.
        if (at < 0 || at >= positions.size())
            return;
        const std::string_view id = idAt(feed, positions, at);
        // The byte array takes its own copy of the id, so a mark stays valid after the feed it was
        // read from is gone.
        marks.append({QByteArray(id.data(), qsizetype(id.size())), at, list.rowTop(at) - scrolled});
    };
    // The entry itself must come first: findNearby, resolve and restore all rely on that order.
    add(row);
    for (int distance = 1; distance <= SectionPlace::neighbours; ++distance) {
        add(row + distance);
        add(row - distance);
    }
    return marks;
}

// Marks to look for: each id with the indexes of the marks that carry it
// (the view's and the current entry's marks often share ids).
class Wanted
{
public:
    // Keeps a reference to the marks and views into their ids, so the list passed in must outlive
    // this object and stay unchanged.
    explicit Wanted(const QList<SectionPlace::Mark> &marks)
        : m_marks(marks)
        , m_found(marks.size(), -1)
    {
        for (qsizetype i = 0; i < marks.size(); ++i)
            m_byId[viewOf(marks.at(i).id)].append(i);
    }

    // Takes the row `row` with the id `id`: for each mark of that id the row
    // nearest to where it was.
    void offer(std::string_view id, int row)
    {
        const auto found = m_byId.find(id);
        if (found == m_byId.end())
            return;
        for (qsizetype i : found->second) {
            int &best = m_found[i];
            const int was = m_marks.at(i).row;
            // For a mark that was at row 10, row 3 is taken first and then replaced by row 12,
            // which is 2 away and not 7. On a tie the row offered first stays.
            if (best < 0 || std::abs(row - was) < std::abs(best - was))
                best = row;
        }
    }

    const QList<int> &found() const { return m_found; }

private:
    const QList<SectionPlace::Mark> &m_marks;
    std::unordered_map<std::string_view, QList<qsizetype>> m_byId;
    QList<int> m_found;
};

} // namespace

SectionPlace SectionPlace::of(const SectionListView &list, const Feed &feed, const QList<qsizetype> &positions)
{
    SectionPlace place;
    // Positions that do not match the list's rows one to one cannot name its entries, so the place
    // stays empty.
    if (positions.isEmpty() || list.model() == nullptr || list.model()->rowCount() != positions.size())
        return place;
    const QModelIndex current = list.currentIndex();
    if (current.isValid())
        place.m_current = marksAround(list, feed, positions, current.row());
    const QRect view = list.viewport()->rect();
    if (current.isValid() && view.intersects(list.visualRect(current))) {
        // While the current entry is in view it is also the one held at its height, rather than
        // the top row.
        place.m_view = place.m_current;
    } else {
        const int top = list.rowAt(list.verticalScrollBar()->value());
        place.m_view = marksAround(list, feed, positions, top < 0 ? 0 : top);
    }
    return place;
}

std::optional<SectionPlace::Found> SectionPlace::findNearby(const Feed &feed, const QList<qsizetype> &positions) const
{
    const Marks all = m_view + m_current;
    Wanted wanted(all);
    const int rows = int(positions.size());
    for (const Marks *marks : {&m_view, &m_current}) {
        if (marks->isEmpty())
            continue;
        int first = marks->constFirst().row;
        int last = first;
        for (const Mark &mark : *marks) {
            first = std::min(first, mark.row);
            last = std::max(last, mark.row);
        }
        // Marks from row 84 to 116 have rows 20 to 180 read. The two windows may overlap; a row
        // offered twice changes nothing.
        for (int row = std::max(0, first - nearby); row < std::min(rows, last + nearby + 1); ++row)
            wanted.offer(idAt(feed, positions, row), row);
    }
    // Whether an entry that was not seen nearby is gone or far away only all
    // rows can tell.
    const QList<int> &found = wanted.found();
    // Only the entry itself has to be found here. A missing neighbour stays -1 and does not force
    // a full read.
    if (!m_view.isEmpty() && found.at(0) < 0)
        return std::nullopt;
    if (!m_current.isEmpty() && found.at(m_view.size()) < 0)
        return std::nullopt;
    return found;
}

SectionPlace::Found SectionPlace::findEverywhere(const Feed &feed, const QList<qsizetype> &positions) const
{
    const Marks all = m_view + m_current;
    Wanted wanted(all);
    for (qsizetype row = 0; row < positions.size(); ++row)
        wanted.offer(idAt(feed, positions, row), int(row));
    return wanted.found();
}

std::optional<std::pair<int, SectionPlace::Mark>> SectionPlace::resolve(const Marks &marks, const Found &found,
                                                                        qsizetype offset) const
{
    // Marks run from nearest to farthest, so the first one found is the closest entry that
    // remains.
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (found.at(offset + i) >= 0)
            return std::pair(found.at(offset + i), marks.at(i));
    }
    return std::nullopt;
}

void SectionPlace::restore(SectionListView &list, const Found &found) const
{
    const int rows = list.model() ? list.model()->rowCount() : 0;
    // Results of another size do not belong to this place and could not be indexed.
    if (rows == 0 || found.size() != m_view.size() + m_current.size())
        return;
    // None of the entries remains: the same row, or the last.
    const auto orClamped = [rows](const Marks &marks, std::optional<std::pair<int, Mark>> resolved) {
        // The marks must not be empty, which both callers check. An old row 40 in a list that now
        // has 30 rows becomes row 29.
        return resolved ? *resolved : std::pair(std::min(marks.constFirst().row, rows - 1), marks.constFirst());
    };
    if (!m_current.isEmpty()) {
        const auto [row, mark] = orClamped(m_current, resolve(m_current, found, m_view.size()));
        // Done before the scroll bar is set, as making a row current can scroll the view to it.
        list.setCurrentRowQuietly(row);
    }
    if (!m_view.isEmpty()) {
        // An entry that took the place of one gone is shown where that was.
        const auto [row, mark] = orClamped(m_view, resolve(m_view, found, 0));
        // Brings the scroll range up to the new rows first, else setValue would clamp to the old
        // range.
        list.doItemsLayout();
        // An offset is a row's top less the scroll value, so this solves for the scroll value: a
        // top of 2000 and an offset of -10 give 2010.
        list.verticalScrollBar()->setValue(list.rowTop(row) - m_view.constFirst().offset);
    }
}
