#pragma once

#include "model/Feed.h"

#include <atomic>
#include <optional>
#include <thread>

// The one-pass reader's second thread: the entries from one near the middle
// of a large document on, read while the first pass reads up to them.
namespace OnePassReader {

// The entries of a list from one of them on, and where the list ends.
struct ListRest
{
    const char *end;
    Feed::Builder entries;
};

// Reads the entries of the list from `start`, an entry's opening brace, on,
// up to and past the list's closing bracket, unless `stop` is set first.
using ReadRest = std::optional<ListRest> (*)(const char *begin, const char *end, const char *start,
                                             const std::atomic<bool> &stop);

class SecondHalf
{
public:
    // Starts at the first entry found from `from` on: an opening brace after
    // a closing one and a comma, before a quote. Inside a text such bytes are
    // rare, and harmless: the first pass never meets an entry there.
    SecondHalf(const char *begin, const char *end, const char *from, ReadRest readRest);
    ~SecondHalf() { stop(); }
    SecondHalf(const SecondHalf &) = delete;
    SecondHalf &operator=(const SecondHalf &) = delete;

    // Where the entries read here start; none where no entry was found.
    const char *start() const { return m_start; }

    // Whether the bytes from start() on are valid UTF-8, which the thread
    // checks before it reads them; stops the thread.
    bool tailIsValid()
    {
        stop();
        return m_tailIsValid;
    }

    // For the first pass standing on an entry at `p`, at or past start():
    // the rest of the list from `p` on, where `p` is start() and it was
    // read. Either way the thread has ended.
    std::optional<ListRest> takeAt(const char *p);

private:
    void read(const char *begin, const char *end, ReadRest readRest);
    static bool isEntryStart(const char *begin, const char *end, const char *brace);
    void stop();

    const char *m_start = nullptr;
    bool m_tailIsValid = false;
    std::atomic<bool> m_stop{false};
    std::optional<ListRest> m_read;
    std::thread m_thread;
};

} // namespace OnePassReader
