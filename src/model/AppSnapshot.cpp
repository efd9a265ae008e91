#include "model/AppSnapshot.h"

#include <QThreadPool>

using namespace Qt::StringLiterals;

const AppSnapshot &AppSnapshot::empty()
{
    static const AppSnapshot snapshot{
        .ownerName = QString(),
        .headline = u"Run operations end to end."_s,
        .metrics = {},
        .items = {},
    };
    return snapshot;
}

void releaseInBackground(QList<FeedItem> &&items)
{
    constexpr qsizetype largeFeed = 10'000;
    if (items.size() < largeFeed)
        return;
    QThreadPool::globalInstance()->start([doomed = std::move(items)]() mutable { doomed = {}; });
}
