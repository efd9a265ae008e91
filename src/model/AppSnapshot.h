#pragma once

#include "model/Feed.h"

#include <QList>
#include <QString>

#include <optional>

// One dashboard figure, preformatted by the backend ("Rs 4.2L", "27").
struct Metric
{
    QString id;
    QString label;
    QString value;
    std::optional<QString> detail;

    friend bool operator==(const Metric &, const Metric &) = default;
};

// Texts hold no pointers into themselves: lists of records grow by moving
// their bytes, not by constructing each record anew.
Q_DECLARE_TYPEINFO(Metric, Q_RELOCATABLE_TYPE);

// The read-only document the backend serves. Replaced as a whole by every load;
// copying it is cheap because the lists and the feed are shared.
struct AppSnapshot
{
    QString ownerName;
    QString headline;
    QList<Metric> metrics;
    Feed items;

    // What the application shows before its first load has finished.
    static const AppSnapshot &empty();

    friend bool operator==(const AppSnapshot &, const AppSnapshot &) = default;
};
