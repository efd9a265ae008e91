#pragma once

#include <QThreadPool>

// A pool of one thread, kept alive for good: the jobs handed to it run one at
// a time, in the order they were asked for. It is never freed, so nothing
// waits for it at exit unless its owner asks (quitting waits for the global
// pool only), and its thread never expires between jobs. Each owner keeps its
// own, made once: `static QThreadPool *const pool = newSerialPool();`.
inline QThreadPool *newSerialPool()
{
    auto *created = new QThreadPool;
    created->setMaxThreadCount(1);
    created->setExpiryTimeout(-1);
    return created;
}
