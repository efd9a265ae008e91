/*
 * Reads the later part of a large list on a second thread. The constructor looks for a likely
 * entry start and launches the thread there; the thread checks the tail's UTF-8, then reads the
 * entries. The first pass collects them with takeAt, which has to come before tailIsValid, since
 * stopping discards the result.
 */
#include "json/TwoThreadSplit.h"

#include "json/JsonScanner.h"

#include <simdjson.h>

#include <cstring>
#include <system_error>
#include <utility>

namespace OnePassReader {

SecondHalf::SecondHalf(const char *begin, const char *end, const char *from, ReadRest readRest)
{
    for (const char *p = from; p < end;) {
        p = static_cast<const char *>(std::memchr(p, '{', size_t(end - p)));
        if (!p)
            return;
        if (isEntryStart(begin, end, p)) {
            m_start = p;
            break;
        }
        ++p;
    }
    if (!m_start)
        return;
    try {
        // m_start is set before the thread starts, as the thread reads it without a lock.
        m_thread = std::thread([this, begin, end, readRest] { read(begin, end, readRest); });
    } catch (const std::system_error &) {
        // No thread to be had: the first pass reads alone.
        m_start = nullptr;
    }
}

std::optional<ListRest> SecondHalf::takeAt(const char *p)
{
    if (p != m_start)
        stop();
    if (m_thread.joinable())
        m_thread.join();
    // Exchanged rather than moved from, so a second call gets nothing.
    return std::exchange(m_read, std::nullopt);
}

void SecondHalf::read(const char *begin, const char *end, ReadRest readRest)
{
    m_tailIsValid = simdjson::validate_utf8(m_start, size_t(end - m_start));
    if (!m_tailIsValid)
        return;
    // An exception leaving the thread's function would end the program.
    try {
        m_read = readRest(begin, end, m_start, m_stop);
    } catch (...) {
        // Memory ran out: the first pass reads on alone, and fails there as
        // it would have.
        m_read.reset();
    }
}

// Accepts `}, {"id"` at its second brace, but not a list's first entry, which has no comma before
// it.
bool SecondHalf::isEntryStart(const char *begin, const char *end, const char *brace)
{
    const auto previous = [begin](const char *p) {
        while (p > begin && JsonSyntax::isSpace(p[-1]))
            --p;
        return p > begin ? p - 1 : nullptr;
    };
    const char *comma = previous(brace);
    const char *close = comma && *comma == ',' ? previous(comma) : nullptr;
    const char *quote = brace + 1;
    while (quote < end && JsonSyntax::isSpace(*quote))
        ++quote;
    return close && *close == '}' && quote < end && *quote == '"';
}

void SecondHalf::stop()
{
    // Relaxed is enough: the flag carries no data, and join makes the thread's results visible.
    m_stop.store(true, std::memory_order_relaxed);
    if (m_thread.joinable())
        m_thread.join();
    m_read.reset();
}

} // namespace OnePassReader
