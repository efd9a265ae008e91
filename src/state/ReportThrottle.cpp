#include "state/ReportThrottle.h"

bool ReportThrottle::admit(bool always)
{
    if (!always && m_since.isValid() && m_since.elapsed() < m_interval.count())
        return false;
    m_since.start();
    return true;
}
