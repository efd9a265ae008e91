/*
 * Counts a snapshot's entries per section and finds those that no section lists. The count comes
 * from list sizes alone; the search then walks the feed only far enough to fill a bounded list of
 * warnings. The text and JSON reports both draw on that result, so the total stays exact even
 * where the warnings are cut short.
 */
#include "SectionCoverage.h"

#include "model/AppSection.h"
#include "model/TextDecoder.h"

#include <QJsonArray>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Why no screen shows an entry of this section, with the section it was
// probably meant for when the names differ only in case or blanks.
QString whyNotShown(const QString &section)
{
    QStringList names;
    for (AppSection candidate : AppSection::allCases())
        names.append(candidate.rawValue());
    const QString quoted = u"section \""_s + section + u"\" is shown on no screen"_s;
    // Tries the near misses before listing the names. If a section were called "Top", an entry
    // marked " top " would get the suggestion, while "other" would get the full list.
    for (const QString &name : std::as_const(names)) {
        if (section.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return quoted + u" (did you mean \""_s + name + u"\"? sections match exactly, case and blanks included)"_s;
    }
    return quoted + u" (the sections are "_s + names.join(u", "_s) + u')';
}

} // namespace

QString SectionCoverage::Warning::message() const
{
    return path + u": "_s + problem;
}

SectionCoverage SectionCoverage::of(const AppSnapshot &snapshot)
{
    SectionCoverage coverage;
    coverage.metrics = snapshot.metrics.size();
    // The feed records each section's entries as it is built; the entries in
    // none are the gaps between them, walked without decoding a single entry.
    std::array<std::pair<const QList<qsizetype> *, qsizetype>, 4> walks{};
    qsizetype shown = 0;
    for (AppSection section : AppSection::allCases()) {
        const QList<qsizetype> &positions = section.positions(snapshot);
        coverage.sections.append({section.rawValue(), positions.size()});
        // The section's value is the index, so the values must run from 0 to 3: a larger one would
        // write past the array, and an unused slot would leave a null pointer for the walk below.
        // The pointers are used after this loop, so the lists must outlive it.
        walks[section.value()] = {&positions, 0};
        shown += positions.size();
    }
    const Feed &feed = snapshot.items;
    // Holds only if no entry is in two sections. With 5 entries and lists {0, 3} and {1}, 3 are
    // shown and 2 are not.
    coverage.inNoSection = feed.size() - shown;
    // Stops once each missing entry has its warning or the limit is reached. In the example above,
    // index 2 gives the first warning and index 4 the second.
    for (qsizetype index = 0; index < feed.size() && coverage.warnings.size() < coverage.inNoSection
         && coverage.warnings.size() < listedWarnings;
         ++index) {
        bool inOne = false;
        for (auto &[positions, next] : walks) {
            // Each cursor only moves forward, so positions must be in ascending order; one out of
            // order would stall its list and make later entries look unlisted.
            if (next < positions->size() && positions->at(next) == index) {
                ++next;
                inOne = true;
            }
        }
        if (!inOne) {
            const QString section = PeerJson::decodeText(*feed.text(index, Feed::Field::section));
            coverage.warnings.append({u"items[%1]"_s.arg(index), whyNotShown(section)});
        }
    }
    return coverage;
}

void SectionCoverage::printWarnings(QTextStream &stream) const
{
    const qsizetype printed = std::min(printedWarnings, warnings.size());
    for (qsizetype i = 0; i < printed; ++i)
        stream << "warning: " << warnings[i].message() << "\n";
    // Counted from the total, not from the stored warnings, which are themselves limited. With 12
    // entries in no section and 5 lines printed, it reports 7 more.
    if (const qsizetype more = inNoSection - printed; more > 0)
        stream << "warning: " << more << (more == 1 ? " more entry" : " more entries") << " in no section\n";
}

void SectionCoverage::addTo(QJsonObject &json) const
{
    json[u"metrics"_s] = double(metrics);
    QJsonObject perSection;
    for (const auto &[name, count] : sections)
        perSection[name] = double(count);
    json[u"sections"_s] = perSection;
    json[u"inNoSection"_s] = double(inNoSection);
    QJsonArray list;
    // Carries all the stored warnings, not just those the text form prints; "inNoSection" still
    // gives the full number.
    for (const Warning &warning : warnings)
        list.append(QJsonObject{{u"path"_s, warning.path}, {u"message"_s, warning.problem}});
    json[u"warnings"_s] = list;
}
