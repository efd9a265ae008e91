/*
 * Builds the JSON as text in one byte array, with a seeded generator choosing the contents.
 * generate() writes a fixed head and then calls appendItem() once per entry, handing the same
 * Random along. Each draw advances its state, so adding, removing or reordering a draw changes
 * everything chosen after it for the same seed. Texts go between quotes without escaping, so the
 * tables must hold no quotes, backslashes or control characters.
 */
#include "SnapshotGenerator.h"

#include <simdjson.h>

#include <array>
#include <string_view>

namespace {

// xorshift64*: fast, deterministic, good enough for choosing among texts.
class Random
{
public:
    // A zero state would stay zero through every shift and yield only zeros, so seed 0 gives the
    // same sequence as seed 1.
    explicit Random(quint64 seed)
        : m_state(seed ? seed : 1)
    {
    }

    quint64 next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        // The product wraps at 64 bits and is output only; the state keeps the value from before
        // the multiplication.
        return m_state * 0x2545F4914F6CDD1DULL;
    }

    // 0 .. bound-1
    quint32 below(quint32 bound) { return quint32((next() >> 32) % bound); }
    // The roll is 0 to 99, so 20 percent means rolls 0 to 19.
    bool chance(quint32 percent) { return below(100) < percent; }

    template<typename T, size_t N>
    const T &pick(const std::array<T, N> &from)
    {
        // The array must not be empty, as below() divides by its size.
        return from[below(N)];
    }

private:
    quint64 m_state;
};

using Texts = std::string_view;

struct SectionShape
{
    Texts name;
    Texts idPrefix;
    std::array<Texts, 6> titles;
    std::array<Texts, 5> states;
};

// Shares of the feed: Orders 30 %, Inventory 25 %, Finance 20 %, Vendors 15 %,
// texts of no section 10 %.
constexpr std::array<SectionShape, 4> sections{{
    {"Orders",
     "SO-",
     {"Sales order", "Rush order", "Repeat order", "Sample order", "Order for Müller GmbH", "Export order São Paulo"},
     {"Open", "Shipped", "Packed", "On hold", "Delivered"}},
    {"Inventory",
     "IT-",
     {"Steel bracket M8", "Hex bolt M10 × 40", "Cable gland PG9", "Bearing 6204-2RS", "Ørsted sensor unit",
      "Pallet wrap 500 mm"},
     {"Low", "OK", "Reorder", "Out", "Reserved"}},
    {"Finance",
     "FI-",
     {"Payment received", "Invoice raised", "Refund issued", "Credit note", "GST settlement ₹", "Bank charges"},
     {"Jun 28", "Jul 02", "Jul 15", "Aug 01", "Today"}},
    {"Vendors",
     "VE-",
     {"Rididu Zizevozo", "Acme Components", "Kōbe Precision", "Nordic Fasteners", "Shree Ganesh Traders",
      "Łódź Metalworks"},
     {"Active", "Paused", "New", "Review", ""}},
}};

// Two of these differ from a real section only by case or a trailing space, so matching must be
// exact to keep them out.
constexpr std::array<Texts, 4> otherSections{"Payroll", "orders", "Logistics", "Vendors "};
constexpr std::array<Texts, 6> customers{"Acme Corp",     "Globex Ltd",      "Initech",
                                         "Bhārat Steels", "Zürich Tools AG", "Umbrella Retail"};
constexpr std::array<Texts, 5> badges{"Open", "Low", "Credit", "Urgent", "New"};

void appendText(QByteArray &out, Texts text)
{
    out.append('"');
    out.append(text.data(), qsizetype(text.size()));
    out.append('"');
}

void appendKey(QByteArray &out, Texts key)
{
    appendText(out, key);
    out.append(':');
}

void appendNumber(QByteArray &out, quint64 n)
{
    out.append(QByteArray::number(n));
}

// Present, absent or null, in the given shares.
enum class Presence { present, absent, null };

Presence presence(Random &random, quint32 presentPercent, quint32 nullPercent)
{
    // One roll decides among all three. With 75 and 10, rolls 0 to 74 are present, 75 to 84 null
    // and 85 to 99 absent.
    const quint32 roll = random.below(100);
    if (roll < presentPercent)
        return Presence::present;
    if (roll < presentPercent + nullPercent)
        return Presence::null;
    return Presence::absent;
}

void appendItem(QByteArray &out, Random &random, quint64 index)
{
    const quint32 roll = random.below(100);
    // The limits are running sums of the shares: 30, 30 + 25 = 55, 55 + 20 = 75, 75 + 15 = 90. A
    // roll of 60 gives Finance, and 90 or more names no section.
    const SectionShape *shape = roll < 30 ? &sections[0]
        : roll < 55                       ? &sections[1]
        : roll < 75                       ? &sections[2]
        : roll < 90                       ? &sections[3]
                                          : nullptr;
    // An entry of no section borrows the prefix, titles and states of a random one, so only its
    // section text sets it apart.
    const SectionShape &look = shape ? *shape : sections[random.below(4)];

    out.append('{');
    appendKey(out, "id");
    out.append('"');
    out.append(look.idPrefix.data(), qsizetype(look.idPrefix.size()));
    // The index makes ids unique within a document: entry 7 of Orders becomes SO-100007.
    appendNumber(out, 100000 + index);
    out.append('"');

    out.append(',');
    appendKey(out, "section");
    appendText(out, shape ? shape->name : random.pick(otherSections));

    out.append(',');
    appendKey(out, "title");
    out.append('"');
    const Texts title = random.pick(look.titles);
    out.append(title.data(), qsizetype(title.size()));
    out.append(" #");
    // Keeps the number to four digits at most; it starts again at 0 with entry 9973.
    appendNumber(out, index % 9973);
    out.append('"');

    out.append(',');
    appendKey(out, "subtitle");
    out.append('"');
    const Texts customer = random.pick(customers);
    out.append(customer.data(), qsizetype(customer.size()));
    out.append(" · Rs ");
    // Gives amounts from 1,100 to 99,999. Starting the second part at 100 keeps three digits after
    // the comma without padding.
    appendNumber(out, 1 + random.below(99));
    out.append(',');
    appendNumber(out, 100 + random.below(900));
    out.append('"');

    // Each case writes its own leading comma, so an absent key leaves nothing behind.
    switch (presence(random, 75, 10)) {
    case Presence::present:
        out.append(',');
        appendKey(out, "meta");
        appendText(out, random.pick(look.states));
        break;
    case Presence::null:
        out.append(",\"meta\":null");
        break;
    case Presence::absent:
        break;
    }

    switch (presence(random, 50, 10)) {
    case Presence::present:
        out.append(',');
        appendKey(out, "badge");
        appendText(out, random.pick(badges));
        break;
    case Presence::null:
        out.append(",\"badge\":null");
        break;
    case Presence::absent:
        break;
    }

    switch (presence(random, 60, 10)) {
    case Presence::present:
        // A quarter of the 60 percent, so about 15 percent of entries are unread.
        out.append(random.chance(25) ? ",\"unread\":true" : ",\"unread\":false");
        break;
    case Presence::null:
        out.append(",\"unread\":null");
        break;
    case Presence::absent:
        break;
    }

    // Keys the client does not know, some in snake case.
    if (random.chance(20))
        out.append(",\"created_at\":\"2026-06-28T10:15:00Z\"");
    // Rolled apart from created_at, so an entry may carry both extras, either or neither.
    if (random.chance(5))
        out.append(",\"color\":\"#f4511e\",\"sort_key\":42");
    out.append('}');
}

} // namespace

namespace SnapshotGenerator {

QByteArray generate(qsizetype itemCount, quint64 seed)
{
    Random random(seed);
    QByteArray out;
    // An estimate a little above the usual entry size, to avoid regrowing: 1000 entries reserve
    // 171024 bytes plus the padding.
    out.reserve(itemCount * 170 + 1024 + qsizetype(simdjson::SIMDJSON_PADDING));

    // The head draws nothing from random. Its metrics show detail as text, as null in m1 and left
    // out in m3.
    out.append("{\"owner_name\":\"Kadrin\",\"headline\":\"Run operations end to end.\",\"metrics\":[");
    out.append("{\"id\":\"m0\",\"label\":\"Orders\",\"value\":\"27\",\"detail\":\"open\"},");
    out.append("{\"id\":\"m1\",\"label\":\"Low stock\",\"value\":\"5\",\"detail\":null},");
    out.append("{\"id\":\"m2\",\"label\":\"Revenue\",\"value\":\"Rs 4.2L\",\"detail\":\"this month\"},");
    out.append("{\"id\":\"m3\",\"label\":\"Vendors\",\"value\":\"31\"}");
    out.append("],\"items\":[");
    for (qsizetype i = 0; i < itemCount; ++i) {
        if (i)
            out.append(',');
        appendItem(out, random, quint64(i));
    }
    out.append("]}");
    // simdjson may read this many bytes past the end of the text when it parses in place.
    // Appending can use up the spare room reserved above, so it is restored here.
    if (out.capacity() - out.size() < qsizetype(simdjson::SIMDJSON_PADDING))
        out.reserve(out.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    return out;
}

} // namespace SnapshotGenerator
