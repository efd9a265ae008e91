#pragma once

#include "model/TextDecoder.h"
#include "json/JsonScanner.h"
#include "json/PeerJson.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The one-pass reader's records: an object matched against a record's key
// names, by PeerJson's key rule (KeyMatcher), into what each key held.
namespace OnePassReader {

using ReadScanner = JsonScanner<ScanMode::read>;

// What a record's key held, as far as the record cares.
struct Value
{
    enum Kind : quint8 { absent, null, text, boolean, other };

    Kind kind = absent;
    bool flag = false; // a boolean's value
    // Where a text's bytes lie, as in ScannedText: kept beside the kind, so
    // that a value takes three words.
    bool inScratch = false;
    size_t offset = 0;
    size_t size = 0;

    bool isRequiredText() const { return kind == text; }
    bool isOptionalText() const { return kind == absent || kind == null || kind == text; }
    bool isOptionalBool() const { return kind == absent || kind == null || kind == boolean; }
};

// What a key's own reader made of a list it holds (RecordMatcher::read's `readList`).
enum class List { notOne, read, declined };

class RecordMatcher
{
public:
    // For a record whose keys hold no lists.
    static List noLists(size_t) { return List::notOne; }

    // The object at the scanner's cursor, `depth` deep, matched against a
    // record's keys into `values`: as in the full reader, a key is matched by
    // PeerJson's rule and the later of two keys of one name counts. Texts
    // with escapes are unescaped into `scratch`. `readList(i)` reads the
    // value of key `i` itself when that key holds a list.
    template<size_t N, typename ReadList>
    bool read(ReadScanner &scan, const PeerJson::KeySet<N> &keys, std::array<Value, N> &values, std::string &scratch,
              int depth, ReadList readList)
    {
        const char *const open = scan.pos();
        bool empty = false;
        if (!scan.enter(depth, '}', empty) || empty)
            return empty;
        size_t hint = 0;
        for (bool done = false; !done;) {
            scan.skipSpace();
            std::string_view name;
            if (!scan.at('"') || !scan.key(name) || !scan.take(':'))
                return false;
            const size_t index = m_keys.match(keys.names, name, hint);
            scan.skipSpace();
            if (scan.atEnd())
                return false;
            if (index == N) {
                if (!scan.skipValue(depth))
                    return false;
            } else if (const List list = readList(index); list != List::notOne) {
                if (list == List::declined)
                    return false;
            } else if (!value(scan, values[index], scratch, depth)) {
                return false;
            }
            if (!scan.next(open, '}', done))
                return false;
        }
        return true;
    }

    // An entry's field from its key's value, when the value is of the
    // field's kind: a required text only a text, an optional text or flag
    // also nothing or null.
    static bool accept(const ReadScanner &scan, const Value &value, const std::string &scratch, std::string_view &field)
    {
        if (!value.isRequiredText())
            return false;
        field = textOf(scan, value, scratch);
        return true;
    }
    static bool accept(const ReadScanner &scan, const Value &value, const std::string &scratch,
                       std::optional<std::string_view> &field)
    {
        if (!value.isOptionalText())
            return false;
        if (value.kind == Value::text)
            field = textOf(scan, value, scratch);
        return true;
    }
    static bool accept(const ReadScanner &, const Value &value, const std::string &, std::optional<bool> &field)
    {
        if (!value.isOptionalBool())
            return false;
        if (value.kind == Value::boolean)
            field = value.flag;
        return true;
    }

    static std::string_view textOf(const ReadScanner &scan, const Value &value, const std::string &scratch)
    {
        return {(value.inScratch ? scratch.data() : scan.begin()) + value.offset, value.size};
    }
    static QString decoded(const ReadScanner &scan, const Value &value, const std::string &scratch)
    {
        return PeerJson::decodeText(textOf(scan, value, scratch));
    }

private:
    // The value of a key the record has, with the cursor on its first byte.
    static bool value(ReadScanner &scan, Value &value, std::string &scratch, int depth)
    {
        value = Value{};
        switch (*scan.pos()) {
        case '"':
            value.kind = Value::text;
            return scan.string(value, scratch);
        case 't':
        case 'f':
            value.kind = Value::boolean;
            value.flag = *scan.pos() == 't';
            return scan.literal(value.flag ? "true" : "false");
        case 'n':
            value.kind = Value::null;
            return scan.literal("null");
        default:
            value.kind = Value::other;
            return scan.skipValue(depth);
        }
    }

    PeerJson::KeyMatcher m_keys;
};

} // namespace OnePassReader
