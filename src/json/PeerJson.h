#pragma once

#include "model/ShortBytes.h"
#include "model/TextDecoder.h"
#include "json/JsonPath.h"
#include "json/ReadError.h"
#include "json/SnakeCase.h"

#include <QByteArray>

#include <simdjson.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The one rule set by which documents from peers (the backend's snapshot and
// the appcast) are read:
//  - keys are converted from snake case before they are matched;
//  - keys that match no field are ignored;
//  - a missing or null required key fails the whole document;
//  - a missing or null optional key leaves the field absent;
//  - values are never converted from one JSON kind to another;
//  - fields are read in the order the reader asks for them, and reading
//    stops at the first failure.
// No answer is given until the whole document is known to be JSON in UTF-8:
// the full reader validates it before reading; the one-pass reader
// (OnePassReader) reads while its second thread still checks the second
// half, and answers only once both halves are checked. One UTF-8 byte order mark before the
// document is ignored.
namespace PeerJson {

// One key of a record, found by its name in the record's key set.
struct Key
{
    size_t index;
    std::string_view name;
};

// The key names a record is matched against. Keys are taken by name, so the
// order of the names changes nothing, and a name the set lacks does not compile:
//   constexpr KeySet metricKeys{"id", "label"};  ...  metricKeys["label"]
template<size_t N>
struct KeySet
{
    std::array<std::string_view, N> names;

    // No name has an underscore, so a key is converted from snake case only
    // where it matches none as it is (KeyMatcher).
    consteval KeySet(const std::array<std::string_view, N> &keyNames)
        : names(keyNames)
    {
        for (std::string_view name : names) {
            if (hasUnderscore(name))
                throw "a key name with an underscore would never match as it is";
        }
    }
    template<typename... Names>
    requires(sizeof...(Names) == N) consteval KeySet(const Names &...keyNames)
        : KeySet(std::array<std::string_view, N>{std::string_view(keyNames)...})
    {
    }

    consteval Key operator[](std::string_view name) const
    {
        for (size_t i = 0; i < N; ++i) {
            if (names[i] == name)
                return Key{i, names[i]};
        }
        throw "no key of this name in the set";
    }
};

template<typename... Names>
KeySet(Names...) -> KeySet<sizeof...(Names)>;

// The index of `name` among `names`, `names.size()` for none. `hint` is tried
// first: records of one kind list their keys in one order as a rule, so the
// key after the last one matched is usually the next. Inline, as it runs for
// every key of every entry.
inline size_t findKey(std::span<const std::string_view> names, std::string_view name, size_t hint = 0)
{
    const auto same = [&](size_t i) {
        return names[i].size() == name.size() && sameBytes(names[i].data(), name.data(), name.size());
    };
    if (hint < names.size() && same(hint))
        return hint;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i != hint && same(i))
            return i;
    }
    return names.size();
}

// The index among a record's key names that a key takes: the name itself, or
// else the name it converts to from snake case. Key names have no
// underscore, so a key that matches as it is needs no converting. Converting
// costs an allocation, and entries repeat their unknown keys, so the last key
// converted is remembered with what it matched.
class KeyMatcher
{
public:
    // `names.size()` for none. `hint` is the index tried first, and is moved
    // past a match: records of one kind list their keys in one order as a rule.
    [[gnu::always_inline]] size_t match(std::span<const std::string_view> names, std::string_view key, size_t &hint)
    {
        size_t index = findKey(names, key, hint);
        if (index == names.size() && hasUnderscore(key))
            index = converted(names, key);
        if (index < names.size())
            hint = index + 1 < names.size() ? index + 1 : 0;
        return index;
    }

private:
    // Kept out of the loop that matches every key, as the rare case.
    [[gnu::noinline]] size_t converted(std::span<const std::string_view> names, std::string_view key)
    {
        if (m_names.data() != names.data() || m_key != key) {
            m_names = names;
            m_key.assign(key);
            m_index = findKey(names, convertFromSnakeCase(key));
        }
        return m_index;
    }

    std::span<const std::string_view> m_names;
    std::string m_key;
    size_t m_index = 0;
};

// State of one reading pass: the first failure.
class Reader
{
public:
    // Parses and validates the bytes, after a leading byte order mark, into
    // `document`. On failure the error is set. When the buffer has room for
    // the parser's padding it is read in place. The parser's own buffers are
    // gone by the time this returns: only the document is kept while reading.
    std::optional<simdjson::dom::element> parse(simdjson::dom::document &document, const QByteArray &bytes);

    bool fail(const Path &path, QString problem);
    ReadError takeError() { return std::move(*m_error); }

private:
    std::optional<ReadError> m_error;
};

// One JSON object matched against the key names of a record. Accessors return
// false (with the reader's error set) when the value breaks a rule.
class Record
{
public:
    static constexpr size_t maxKeys = 8;

    template<size_t N>
    Record(Reader &reader, const Path &path, const KeySet<N> &keys)
        : Record(reader, path, std::span<const std::string_view>(keys.names))
    {
        static_assert(N <= maxKeys);
    }

    // Fails unless the element is an object; collects its keys.
    bool open(simdjson::dom::element element);

    bool requiredText(Key key, QString &out);
    // The text as the document holds it, valid as long as the parser's document.
    bool requiredText(Key key, std::string_view &out);
    bool optionalText(Key key, std::optional<QString> &out);
    bool optionalText(Key key, std::optional<std::string_view> &out);
    bool optionalBool(Key key, std::optional<bool> &out);
    bool requiredArray(Key key, simdjson::dom::array &out);

    Path pathOf(Key key) const { return m_path.child(key.name); }

private:
    Record(Reader &reader, const Path &path, std::span<const std::string_view> keyNames);

    enum class Need { required, optional };
    // The value of the key as `T`; none for a missing or null optional key.
    template<typename T>
    bool read(Key key, Need need, std::optional<T> &out, const char *expected);

    Reader &m_reader;
    const Path &m_path;
    std::span<const std::string_view> m_keyNames;
    std::array<simdjson::dom::element, maxKeys> m_values{};
    std::array<bool, maxKeys> m_present{};
};

} // namespace PeerJson
