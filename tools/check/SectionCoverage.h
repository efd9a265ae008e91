#pragma once

#include "model/AppSnapshot.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTextStream>

// What the screens of a snapshot show: the metrics, the entries of each
// section, and the entries that no screen shows because the section they name
// is none of the four.
struct SectionCoverage
{
    // One entry in no section: "items[0]" and why no screen shows it.
    struct Warning
    {
        QString path;
        QString problem;
        QString message() const;
    };

    // The warnings kept for printing; `inNoSection` counts them all.
    static constexpr qsizetype printedWarnings = 5;
    static constexpr qsizetype listedWarnings = 100;

    qsizetype metrics = 0;
    QList<std::pair<QString, qsizetype>> sections; // in display order
    qsizetype inNoSection = 0;
    QList<Warning> warnings; // the first `listedWarnings`

    static SectionCoverage of(const AppSnapshot &snapshot);

    // "warning: items[0]: …" for the first few, then how many more.
    void printWarnings(QTextStream &stream) const;
    // "metrics", "sections", "inNoSection" and "warnings".
    void addTo(QJsonObject &json) const;
};
