#include "json/OnePassReader.h"

#include "json/JsonScanner.h"
#include "json/RecordMatcher.h"
#include "json/SnapshotKeys.h"
#include "json/TwoThreadSplit.h"

#include <simdjson.h>

#include <array>
#include <atomic>
#include <string>
#include <string_view>

// The snapshot's shape, read from the scanner's tokens (JsonScanner.h) and
// the matched records (RecordMatcher.h), with the second thread's entries
// (TwoThreadSplit.h) taken where the first pass meets them.
namespace OnePassReader {

namespace {

using PeerJson::KeySet;

// The fewest bytes an entry can take: its four required keys with empty texts.
constexpr qsizetype smallestEntryBytes = qsizetype(
    std::string_view(R"({"id":"","section":"","title":"","subtitle":""})").size());

// One pass over a document. Its answer counts only where the document's
// bytes are valid UTF-8, which is checked apart: the pass itself walks bytes
// and decodes texts with decoders that take any bytes. Every step returns
// false where the document is anything but what this reader is sure of.
class Pass
{
public:
    // `second`, where there is one, reads the entries from one near the middle on.
    Pass(const char *begin, const char *end, qsizetype documentSize, SecondHalf *second = nullptr)
        : m_scan(begin, end)
        , m_documentSize(documentSize)
        , m_second(second)
    {
    }

    std::optional<AppSnapshot> read();
    // The entries of the list from `start`, an entry's opening brace, on,
    // up to and past the list's closing bracket, unless `stop` is set first:
    // what a second thread reads.
    std::optional<ListRest> entriesFrom(const char *start, const std::atomic<bool> &stop);

private:
    bool metric(int depth, Metric &out);
    bool item(int depth);
    template<typename ReadOne>
    bool list(int depth, ReadOne readOne);
    bool items(int depth);
    bool entries(const char *open, int depth, const std::atomic<bool> *stop);
    bool joinSecondHalf();

    QString decoded(const Value &value, const std::string &scratch) const
    {
        return RecordMatcher::decoded(m_scan, value, scratch);
    }

    ReadScanner m_scan;
    RecordMatcher m_records;
    const qsizetype m_documentSize;
    SecondHalf *m_second;
    std::string m_itemScratch;
    std::array<Value, SnapshotKeys::item.names.size()> m_itemValues{};
    std::optional<Feed::Builder> m_feed;
};

// A list, with the cursor on its opening bracket, each member read by
// `readOne` with the cursor on the member's first byte.
template<typename ReadOne>
bool Pass::list(int depth, ReadOne readOne)
{
    const char *const open = m_scan.pos();
    bool empty = false;
    if (!m_scan.enter(depth, ']', empty) || empty)
        return empty;
    for (bool done = false; !done;) {
        m_scan.skipSpace();
        if (!m_scan.at('{') || !readOne() || !m_scan.next(open, ']', done))
            return false;
    }
    return true;
}

// The items list, with the cursor on its opening bracket.
bool Pass::items(int depth)
{
    const char *const open = m_scan.pos();
    bool empty = false;
    if (!m_scan.enter(depth, ']', empty))
        return false;
    m_feed.emplace(m_documentSize / smallestEntryBytes + 1, m_documentSize);
    return empty || entries(open, depth + 1, nullptr);
}

// A list's entries from the one at the cursor on, up to and past its closing
// bracket. The first pass hands over to the second half where it meets it.
bool Pass::entries(const char *open, int depth, const std::atomic<bool> *stop)
{
    for (bool done = false; !done;) {
        m_scan.skipSpace();
        if (m_second && m_scan.pos() >= m_second->start())
            return joinSecondHalf() || entries(open, depth, stop);
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        if (!m_scan.at('{') || !item(depth) || !m_scan.next(open, ']', done))
            return false;
    }
    return true;
}

// Takes the second half's entries where the first pass stands on their
// first one; true when it did, and the list is read.
bool Pass::joinSecondHalf()
{
    auto rest = std::exchange(m_second, nullptr)->takeAt(m_scan.pos());
    if (!rest)
        return false;
    m_feed->join(std::move(rest->entries));
    m_scan.moveTo(rest->end);
    return true;
}

std::optional<ListRest> Pass::entriesFrom(const char *start, const std::atomic<bool> &stop)
{
    m_scan.moveTo(start);
    m_feed.emplace(m_documentSize / smallestEntryBytes + 1, m_documentSize);
    // The list's own bracket lies before `start`; only the first pass, which
    // never explains, would name it.
    if (!entries(start, 3, &stop))
        return std::nullopt;
    return ListRest{m_scan.pos(), std::move(*m_feed)};
}

bool Pass::metric(int depth, Metric &out)
{
    constexpr auto &keys = SnapshotKeys::metric;
    std::array<Value, keys.names.size()> values{};
    std::string scratch;
    if (!m_records.read(m_scan, keys, values, scratch, depth, RecordMatcher::noLists))
        return false;
    const Value &id = values[keys["id"].index];
    const Value &label = values[keys["label"].index];
    const Value &value = values[keys["value"].index];
    const Value &detail = values[keys["detail"].index];
    if (!id.isRequiredText() || !label.isRequiredText() || !value.isRequiredText() || !detail.isOptionalText())
        return false;
    out.id = decoded(id, scratch);
    out.label = decoded(label, scratch);
    out.value = decoded(value, scratch);
    if (detail.kind == Value::text)
        out.detail = decoded(detail, scratch);
    return true;
}

bool Pass::item(int depth)
{
    constexpr auto &keys = SnapshotKeys::item;
    // Kept from entry to entry, so that each entry only forgets what its
    // keys held rather than clearing the whole array.
    std::array<Value, keys.names.size()> &values = m_itemValues;
    for (Value &value : values)
        value.kind = Value::absent;
    m_itemScratch.clear();
    if (!m_records.read(m_scan, keys, values, m_itemScratch, depth, RecordMatcher::noLists))
        return false;
    // The keys are the fields' names in the fields' order: field i takes the
    // value of key i.
    FeedItemView entry;
    size_t index = 0;
    bool taken = true;
    forEachField(
        [&](std::string_view, auto &field) {
            taken = taken && RecordMatcher::accept(m_scan, values[index++], m_itemScratch, field);
        },
        entry);
    if (!taken)
        return false;
    m_feed->append(entry);
    return true;
}

std::optional<AppSnapshot> Pass::read()
{
    constexpr auto &keys = SnapshotKeys::snapshot;
    constexpr size_t metricsKey = keys["metrics"].index;
    constexpr size_t itemsKey = keys["items"].index;
    AppSnapshot snapshot;
    std::array<Value, keys.names.size()> values{};
    std::string scratch;
    bool metricsRead = false;
    const auto readList = [&](size_t index) {
        if (index != metricsKey && index != itemsKey)
            return List::notOne;
        // A list given twice is left to the full reader, which keeps the later.
        if (!m_scan.at('[') || (index == metricsKey ? metricsRead : m_feed.has_value()))
            return List::declined;
        bool read = false;
        if (index == metricsKey) {
            metricsRead = true;
            read = list(2, [&] { return metric(3, snapshot.metrics.emplace_back()); });
        } else {
            read = items(2);
        }
        return read ? List::read : List::declined;
    };

    m_scan.skipSpace();
    if (!m_scan.at('{') || !m_records.read(m_scan, keys, values, scratch, 1, readList))
        return std::nullopt;
    m_scan.skipSpace();
    if (!m_scan.atEnd() || !metricsRead || !m_feed)
        return std::nullopt;
    const Value &ownerName = values[keys["ownerName"].index];
    const Value &headline = values[keys["headline"].index];
    if (!ownerName.isRequiredText() || !headline.isRequiredText())
        return std::nullopt;
    snapshot.ownerName = decoded(ownerName, scratch);
    snapshot.headline = decoded(headline, scratch);
    snapshot.items = std::move(*m_feed).finish();
    return snapshot;
}

std::optional<ListRest> readRest(const char *begin, const char *end, const char *start, const std::atomic<bool> &stop)
{
    return Pass(begin, end, end - start).entriesFrom(start, stop);
}

} // namespace

std::optional<AppSnapshot> readSnapshot(const QByteArray &json)
{
    return readSnapshot(json, json.size() >= twoThreadsFrom ? json.size() / 2 : -1);
}

std::optional<AppSnapshot> readSnapshot(const QByteArray &json, qsizetype secondFrom)
{
    std::string_view text(json.constData(), size_t(json.size()));
    // One byte order mark may lead the document, as the full reader allows.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    std::optional<SecondHalf> second;
    if (secondFrom >= 0 && secondFrom < json.size())
        second.emplace(begin, end, std::max(begin, json.constData() + secondFrom), readRest);
    SecondHalf *const split = second && second->start() ? &*second : nullptr;
    // Each thread checks the UTF-8 of its half before it reads it, and an
    // answer counts only once both halves are checked. The first pass may
    // walk the second half's bytes before that, as any bytes can be walked.
    if (!simdjson::validate_utf8(begin, size_t((split ? split->start() : end) - begin)))
        return std::nullopt;
    std::optional<AppSnapshot> snapshot = Pass(begin, end, json.size(), split).read();
    if (split && !split->tailIsValid())
        return std::nullopt;
    return snapshot;
}

} // namespace OnePassReader
