#include "model/OnePassReader.h"

#include "model/JsonEscape.h"
#include "model/SnakeCase.h"
#include "model/SnapshotKeys.h"
#include "model/TextDecoder.h"

#include <simdjson.h>

#include <array>
#include <atomic>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace OnePassReader {

namespace {

using PeerJson::KeySet;

// The full reader allows nesting 1024 deep; a snapshot is three levels deep,
// and anything much deeper is left to the full reader.
constexpr int maxDepth = 64;

// The fewest bytes an entry can take: its four required keys with empty texts.
constexpr qsizetype smallestEntryBytes = qsizetype(
    std::string_view(R"({"id":"","section":"","title":"","subtitle":""})").size());

// What a record's key held, as far as the record cares.
struct Value
{
    enum Kind : quint8 { absent, null, text, boolean, other };

    Kind kind = absent;
    bool flag = false;      // a boolean's value
    bool inScratch = false; // a text with escapes, unescaped into the record's scratch
    size_t offset = 0;      // where the text starts, in the document or in the scratch
    size_t size = 0;

    bool isRequiredText() const { return kind == text; }
    bool isOptionalText() const { return kind == absent || kind == null || kind == text; }
    bool isOptionalBool() const { return kind == absent || kind == null || kind == boolean; }
};

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first byte from `p` on that ends a run of plain text in a string: a
// quote, a backslash or a control character; `end` when there is none.
const char *endOfPlainText(const char *p, const char *end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Unsigned: a byte is at most 0x1F exactly when max(byte, 0x1F) is 0x1F.
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, lastControl), lastControl);
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), control);
        if (const int mask = _mm_movemask_epi8(special))
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20)
            return p;
    }
    return end;
}

void appendUtf8(std::string &out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

template<size_t N>
consteval bool noUnderscores(const KeySet<N> &keys)
{
    for (std::string_view name : keys.names) {
        if (name.find('_') != std::string_view::npos)
            return false;
    }
    return true;
}
static_assert(noUnderscores(SnapshotKeys::snapshot) && noUnderscores(SnapshotKeys::metric)
                  && noUnderscores(SnapshotKeys::item),
              "a key name with an underscore would need converting before every match");

// Whether a whole number's digits fit 64 bits: from -2^63 up to 2^64 - 1.
// Digit strings of one length compare as their numbers do.
bool fits64Bits(std::string_view digits, bool negative)
{
    if (digits.size() < 19)
        return true;
    if (negative)
        return digits.size() == 19 && digits <= "9223372036854775808";
    return digits.size() == 19 || (digits.size() == 20 && digits <= "18446744073709551615");
}

class SecondHalf;

// The entries of a list from one of them on, and where the list ends.
struct ListRest
{
    const char *end;
    Feed::Builder entries;
};

// One pass over a document. Its answer counts only where the document's
// bytes are valid UTF-8, which is checked apart: the pass itself walks bytes
// and decodes texts with decoders that take any bytes. Every step returns
// false where the document is anything but what this reader is sure of.
class Pass
{
public:
    // `second`, where there is one, reads the entries from one near the middle on.
    Pass(const char *begin, const char *end, qsizetype documentSize, SecondHalf *second = nullptr)
        : m_begin(begin)
        , m_p(begin)
        , m_end(end)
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
    enum class List { notOne, read, declined };
    static List noLists(size_t) { return List::notOne; }

    void skipSpace()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }
    bool at(char c) const { return m_p < m_end && *m_p == c; }
    bool take(char c)
    {
        skipSpace();
        if (!at(c))
            return false;
        ++m_p;
        return true;
    }
    // Past the opening bracket of a container `depth` deep; `empty` when it
    // closes at once, and then past its closing bracket too. False where it
    // is nested deeper than this reader goes.
    bool enter(int depth, char close, bool &empty)
    {
        if (depth > maxDepth)
            return false;
        ++m_p;
        skipSpace();
        empty = at(close);
        if (empty)
            ++m_p;
        return true;
    }
    // After a member of an object or an array: true with `done` set at its
    // closing bracket, true at a comma, false at anything else.
    bool next(char close, bool &done)
    {
        skipSpace();
        done = at(close);
        if (done || at(',')) {
            ++m_p;
            return true;
        }
        return false;
    }

    bool string(Value &value, std::string &scratch);
    bool unescape(std::string &scratch);
    bool codePoint(char32_t &out);
    bool key(std::string_view &name);
    bool number();
    bool word(std::string_view word);
    bool skipValue(int depth);
    bool skipContainer(int depth);

    template<size_t N, typename ReadList>
    bool record(const KeySet<N> &keys, std::array<Value, N> &values, std::string &scratch, int depth,
                ReadList readList);
    bool metric(int depth, Metric &out);
    bool item(int depth);
    template<typename ReadOne>
    bool list(int depth, ReadOne readOne);
    bool items(int depth);
    bool entries(int depth, const std::atomic<bool> *stop);
    bool joinSecondHalf();
    size_t convertedMatch(std::span<const std::string_view> names, std::string_view name);

    // An entry's field from its key's value, when the value is of the
    // field's kind: a required text only a text, an optional text or flag
    // also nothing or null.
    bool accept(const Value &value, std::string_view &field) const
    {
        if (!value.isRequiredText())
            return false;
        field = textOf(value, m_itemScratch);
        return true;
    }
    bool accept(const Value &value, std::optional<std::string_view> &field) const
    {
        if (!value.isOptionalText())
            return false;
        if (value.kind == Value::text)
            field = textOf(value, m_itemScratch);
        return true;
    }
    static bool accept(const Value &value, std::optional<bool> &field)
    {
        if (!value.isOptionalBool())
            return false;
        if (value.kind == Value::boolean)
            field = value.flag;
        return true;
    }

    std::string_view textOf(const Value &value, const std::string &scratch) const
    {
        return {(value.inScratch ? scratch.data() : m_begin) + value.offset, value.size};
    }
    QString decoded(const Value &value, const std::string &scratch) const
    {
        return PeerJson::decodeText(textOf(value, scratch));
    }

    const char *const m_begin;
    const char *m_p;
    const char *const m_end;
    const qsizetype m_documentSize;
    SecondHalf *m_second;
    std::string m_itemScratch;
    std::array<Value, SnapshotKeys::item.names.size()> m_itemValues{};
    std::string m_skipped;
    std::optional<Feed::Builder> m_feed;
    // The last key converted from snake case, and what it matched: entries
    // repeat their unknown keys, and converting one costs an allocation.
    struct
    {
        std::span<const std::string_view> names;
        std::string name;
        size_t index = 0;
    } m_converted;
};

// The entries from one near the middle of a large document on, read on a
// thread of its own while the first pass reads up to them.
class SecondHalf
{
public:
    // Starts at the first entry found from `from` on: an opening brace after
    // a closing one and a comma, before a quote. Inside a text such bytes are
    // rare, and harmless: the first pass never meets an entry there.
    SecondHalf(const char *begin, const char *end, const char *from)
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
            m_thread = std::thread([this, begin, end] { read(begin, end); });
        } catch (const std::system_error &) {
            // No thread to be had: the first pass reads alone.
            m_start = nullptr;
        }
    }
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
    std::optional<ListRest> takeAt(const char *p)
    {
        if (p != m_start)
            stop();
        if (m_thread.joinable())
            m_thread.join();
        return std::exchange(m_read, std::nullopt);
    }

private:
    void read(const char *begin, const char *end)
    {
        m_tailIsValid = simdjson::validate_utf8(m_start, size_t(end - m_start));
        if (!m_tailIsValid)
            return;
        try {
            m_read = Pass(begin, end, end - m_start).entriesFrom(m_start, m_stop);
        } catch (...) {
            // Memory ran out: the first pass reads on alone, and fails
            // there as it would have.
            m_read.reset();
        }
    }

    static bool isEntryStart(const char *begin, const char *end, const char *brace)
    {
        const auto previous = [begin](const char *p) {
            while (p > begin && isSpace(p[-1]))
                --p;
            return p > begin ? p - 1 : nullptr;
        };
        const char *comma = previous(brace);
        const char *close = comma && *comma == ',' ? previous(comma) : nullptr;
        const char *quote = brace + 1;
        while (quote < end && isSpace(*quote))
            ++quote;
        return close && *close == '}' && quote < end && *quote == '"';
    }

    void stop()
    {
        m_stop.store(true, std::memory_order_relaxed);
        if (m_thread.joinable())
            m_thread.join();
        m_read.reset();
    }

    const char *m_start = nullptr;
    bool m_tailIsValid = false;
    std::atomic<bool> m_stop{false};
    std::optional<ListRest> m_read;
    std::thread m_thread;
};

// A string, with `m_p` on its opening quote. A text without escapes is
// taken where it lies; one with escapes is unescaped into `scratch`.
bool Pass::string(Value &value, std::string &scratch)
{
    const char *const start = ++m_p;
    m_p = endOfPlainText(m_p, m_end);
    if (m_p == m_end || static_cast<unsigned char>(*m_p) < 0x20)
        return false;
    value.kind = Value::text;
    if (*m_p == '"') {
        value.inScratch = false;
        value.offset = size_t(start - m_begin);
        value.size = size_t(m_p - start);
        ++m_p;
        return true;
    }
    value.inScratch = true;
    value.offset = scratch.size();
    scratch.append(start, size_t(m_p - start));
    if (!unescape(scratch))
        return false;
    value.size = scratch.size() - value.offset;
    return true;
}

// The rest of a string from its first backslash, up to and past its closing
// quote, appended to `out`.
bool Pass::unescape(std::string &out)
{
    for (;;) {
        if (m_p == m_end || static_cast<unsigned char>(*m_p) < 0x20)
            return false;
        if (*m_p == '"') {
            ++m_p;
            return true;
        }
        if (m_end - m_p < 2)
            return false;
        const char escaped = m_p[1];
        m_p += 2;
        switch (escaped) {
        case '"':
        case '\\':
        case '/':
            out += escaped;
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            char32_t code = 0;
            if (!codePoint(code))
                return false;
            appendUtf8(out, code);
            break;
        }
        default:
            return false;
        }
        const char *const run = m_p;
        m_p = endOfPlainText(m_p, m_end);
        out.append(run, size_t(m_p - run));
    }
}

// The four hex digits after "\u", and a second escape after a high surrogate.
bool Pass::codePoint(char32_t &out)
{
    const auto four = [this](char32_t &unit) {
        if (m_end - m_p < 4)
            return false;
        const int value = PeerJson::escapedUnit(m_p);
        if (value < 0)
            return false;
        unit = char32_t(value);
        m_p += 4;
        return true;
    };
    char32_t unit = 0;
    if (!four(unit) || (unit >= 0xDC00 && unit <= 0xDFFF))
        return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        char32_t low = 0;
        if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
            return false;
        m_p += 2;
        if (!four(low) || low < 0xDC00 || low > 0xDFFF)
            return false;
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    out = unit;
    return true;
}

// A key of a record, with `m_p` on its opening quote; one with escapes is
// declined, being too rare to be worth matching here.
bool Pass::key(std::string_view &name)
{
    const char *const start = ++m_p;
    m_p = endOfPlainText(m_p, m_end);
    if (m_p == m_end || *m_p != '"')
        return false;
    name = std::string_view(start, size_t(m_p - start));
    ++m_p;
    return true;
}

// A number of JSON's grammar that the full reader surely takes. A whole
// number must fit 64 bits, signed or unsigned, as the full reader requires;
// one with a fraction or an exponent is read as a double, which at most 200
// digits before the point and an exponent of at most two digits keep finite.
bool Pass::number()
{
    const char *p = m_p;
    const bool negative = p < m_end && *p == '-';
    if (negative)
        ++p;
    const char *const digits = p;
    if (p < m_end && *p == '0') {
        ++p;
    } else {
        while (p < m_end && isDigit(*p))
            ++p;
        if (p == digits)
            return false;
    }
    const size_t whole = size_t(p - digits);
    bool isDouble = false;
    if (p < m_end && *p == '.') {
        const char *const fraction = ++p;
        while (p < m_end && isDigit(*p))
            ++p;
        if (p == fraction)
            return false;
        isDouble = true;
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < m_end && (*p == '+' || *p == '-'))
            ++p;
        const char *const exponent = p;
        while (p < m_end && isDigit(*p))
            ++p;
        if (p == exponent || p - exponent > 2)
            return false;
        isDouble = true;
    }
    if (isDouble ? whole > 200 : !fits64Bits(std::string_view(digits, whole), negative))
        return false;
    m_p = p;
    return true;
}

bool Pass::word(std::string_view word)
{
    if (size_t(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
        return false;
    m_p += word.size();
    return true;
}

// Any value, checked as strictly as the full reader checks it, and dropped.
bool Pass::skipValue(int depth)
{
    skipSpace();
    if (m_p == m_end)
        return false;
    switch (*m_p) {
    case '"': {
        Value dropped;
        m_skipped.clear();
        return string(dropped, m_skipped);
    }
    case '{':
    case '[':
        return skipContainer(depth + 1);
    case 't':
        return word("true");
    case 'f':
        return word("false");
    case 'n':
        return word("null");
    default:
        return number();
    }
}

bool Pass::skipContainer(int depth)
{
    const bool isObject = *m_p == '{';
    const char close = isObject ? '}' : ']';
    bool empty = false;
    if (!enter(depth, close, empty) || empty)
        return empty;
    for (bool done = false; !done;) {
        if (isObject) {
            skipSpace();
            if (!at('"'))
                return false;
            Value name;
            m_skipped.clear();
            if (!string(name, m_skipped) || !take(':'))
                return false;
        }
        if (!skipValue(depth) || !next(close, done))
            return false;
    }
    return true;
}

// An object matched against a record's keys, with `m_p` on its opening brace.
// As in the full reader, a key is converted from snake case before it is
// matched and the later of two keys of one name counts. `readList(i)` reads
// the value of key `i` itself when that key holds a list.
template<size_t N, typename ReadList>
bool Pass::record(const KeySet<N> &keys, std::array<Value, N> &values, std::string &scratch, int depth,
                  ReadList readList)
{
    bool empty = false;
    if (!enter(depth, '}', empty) || empty)
        return empty;
    size_t hint = 0;
    for (bool done = false; !done;) {
        skipSpace();
        std::string_view name;
        if (!at('"') || !key(name) || !take(':'))
            return false;
        size_t index = PeerJson::findKey(keys.names, name, hint);
        // No name has an underscore, so only a key that matched none is
        // converted from snake case, and matched again.
        if (index == N && PeerJson::hasUnderscore(name))
            index = convertedMatch(keys.names, name);
        if (index < N)
            hint = index + 1 < N ? index + 1 : 0;
        skipSpace();
        if (m_p == m_end)
            return false;
        if (index == N) {
            if (!skipValue(depth))
                return false;
        } else if (const List list = readList(index); list != List::notOne) {
            if (list == List::declined)
                return false;
        } else {
            Value &value = values[index];
            value = Value{};
            switch (*m_p) {
            case '"':
                if (!string(value, scratch))
                    return false;
                break;
            case 't':
            case 'f':
                value.kind = Value::boolean;
                value.flag = *m_p == 't';
                if (!word(value.flag ? "true" : "false"))
                    return false;
                break;
            case 'n':
                value.kind = Value::null;
                if (!word("null"))
                    return false;
                break;
            default:
                value.kind = Value::other;
                if (!skipValue(depth))
                    return false;
            }
        }
        if (!next('}', done))
            return false;
    }
    return true;
}

// A list, with `m_p` on its opening bracket, each member read by `readOne`
// with `m_p` on the member's first byte.
template<typename ReadOne>
bool Pass::list(int depth, ReadOne readOne)
{
    bool empty = false;
    if (!enter(depth, ']', empty) || empty)
        return empty;
    for (bool done = false; !done;) {
        skipSpace();
        if (!at('{') || !readOne() || !next(']', done))
            return false;
    }
    return true;
}

// The items list, with `m_p` on its opening bracket.
bool Pass::items(int depth)
{
    bool empty = false;
    if (!enter(depth, ']', empty))
        return false;
    m_feed.emplace(m_documentSize / smallestEntryBytes + 1, m_documentSize);
    return empty || entries(depth + 1, nullptr);
}

// A list's entries from the one at `m_p` on, up to and past its closing
// bracket. The first pass hands over to the second half where it meets it.
bool Pass::entries(int depth, const std::atomic<bool> *stop)
{
    for (bool done = false; !done;) {
        skipSpace();
        if (m_second && m_p >= m_second->start())
            return joinSecondHalf() || entries(depth, stop);
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        if (!at('{') || !item(depth) || !next(']', done))
            return false;
    }
    return true;
}

size_t Pass::convertedMatch(std::span<const std::string_view> names, std::string_view name)
{
    if (m_converted.names.data() != names.data() || m_converted.name != name) {
        m_converted.names = names;
        m_converted.name.assign(name);
        m_converted.index = PeerJson::findKey(names, PeerJson::convertFromSnakeCase(name));
    }
    return m_converted.index;
}

// Takes the second half's entries where the first pass stands on their
// first one; true when it did, and the list is read.
bool Pass::joinSecondHalf()
{
    auto rest = std::exchange(m_second, nullptr)->takeAt(m_p);
    if (!rest)
        return false;
    m_feed->join(std::move(rest->entries));
    m_p = rest->end;
    return true;
}

std::optional<ListRest> Pass::entriesFrom(const char *start, const std::atomic<bool> &stop)
{
    m_p = start;
    m_feed.emplace(m_documentSize / smallestEntryBytes + 1, m_documentSize);
    if (!entries(3, &stop))
        return std::nullopt;
    return ListRest{m_p, std::move(*m_feed)};
}

bool Pass::metric(int depth, Metric &out)
{
    constexpr auto &keys = SnapshotKeys::metric;
    std::array<Value, keys.names.size()> values{};
    std::string scratch;
    if (!record(keys, values, scratch, depth, noLists))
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
    if (!record(keys, values, m_itemScratch, depth, noLists))
        return false;
    // The keys are the fields' names in the fields' order: field i takes the
    // value of key i.
    FeedItemView entry;
    size_t index = 0;
    bool taken = true;
    forEachField([&](std::string_view, auto &field) { taken = taken && accept(values[index++], field); }, entry);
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
        if (!at('[') || (index == metricsKey ? metricsRead : m_feed.has_value()))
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

    skipSpace();
    if (!at('{') || !record(keys, values, scratch, 1, readList))
        return std::nullopt;
    skipSpace();
    if (m_p != m_end || !metricsRead || !m_feed)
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
        second.emplace(begin, end, std::max(begin, json.constData() + secondFrom));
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
