#pragma once

#include <QElapsedTimer>

#include <chrono>

// Lets at most one report through per interval, so that something changing
// with every piece of a download is not redrawn as often. A report that must
// be seen (a first or a last one) goes through in any case and starts the
// interval again.
class ReportThrottle
{
public:
    explicit ReportThrottle(std::chrono::milliseconds interval)
        : m_interval(interval)
    {
    }

    // Whether a report now goes through; `always` for one that must.
    bool admit(bool always);

private:
    std::chrono::milliseconds m_interval;
    QElapsedTimer m_since;
};
