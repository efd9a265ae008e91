/*
 * Turns snapshot bytes into an AppSnapshot in one forward pass, without building a tree. read()
 * sets up a padded input, then record() walks an object, handing the values of known keys to a
 * callback and the rest to skip(). metric() and item() use the same walk further down and look for
 * required fields once their object has ended, since keys come in any order. Texts are views into
 * the parser's buffer until they are decoded or appended, so the parser must outlive those steps.
 * A failure travels up as false and ends as nullopt.
 */
#include "OnDemandBaseline.h"

#include "json/PeerJson.h"
#include "json/SnapshotKeys.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <type_traits>

namespace ondemand = simdjson::ondemand;
using simdjson::SUCCESS;

namespace {

// A key's index among `names`, after converting it from snake case where
// it matched none as written; `names.size()` for none.
size_t match(std::span<const std::string_view> names, std::string_view key)
{
    // Conversion runs only after the key failed as written, so a direct match costs no extra
    // string. `owner_name` misses here, becomes `ownerName` below and is then found.
    size_t index = PeerJson::findKey(names, key);
    if (index == names.size() && PeerJson::hasUnderscore(key))
        index = PeerJson::findKey(names, PeerJson::convertFromSnakeCase(key));
    return index;
}

// Checks any value as strictly as the full reader, and drops it.
bool skip(ondemand::value value, int depth)
{
    // Recursion goes one deeper per nested object or array, so this bounds the stack: a value at
    // depth 1024 is still read, one at 1025 refuses the document.
    if (depth > 1024)
        return false;
    ondemand::json_type type;
    if (value.type().get(type) != SUCCESS)
        return false;
    switch (type) {
    case ondemand::json_type::object: {
        ondemand::object object;
        if (value.get_object().get(object) != SUCCESS)
            return false;
        for (auto field : object) {
            std::string_view key;
            ondemand::value member;
            if (field.unescaped_key().get(key) != SUCCESS || field.value().get(member) != SUCCESS
                || !skip(member, depth + 1))
                return false;
        }
        return true;
    }
    case ondemand::json_type::array: {
        ondemand::array array;
        if (value.get_array().get(array) != SUCCESS)
            return false;
        for (auto element : array) {
            ondemand::value member;
            if (element.get(member) != SUCCESS || !skip(member, depth + 1))
                return false;
        }
        return true;
    }
    // On-Demand leaves a scalar unparsed until it is asked for, so these getters are what rejects
    // a number such as 1.2.3 or a bad escape in a string.
    case ondemand::json_type::number: {
        ondemand::number number;
        return value.get_number().get(number) == SUCCESS;
    }
    case ondemand::json_type::string: {
        std::string_view text;
        return value.get_string().get(text) == SUCCESS;
    }
    case ondemand::json_type::boolean: {
        bool flag = false;
        return value.get_bool().get(flag) == SUCCESS;
    }
    case ondemand::json_type::null:
        return value.is_null();
    }
    return false;
}

// A text, a flag or nothing, as a record's field takes it; false for any
// other kind of value.
bool take(ondemand::value value, std::optional<std::string_view> &out)
{
    // Null empties the slot and counts as success, so a later null also wipes an earlier text.
    // Whether the field may stay empty is for the caller to settle.
    if (value.is_null()) {
        out.reset();
        return true;
    }
    std::string_view text;
    if (value.get_string().get(text) != SUCCESS)
        return false;
    out = text;
    return true;
}

bool take(ondemand::value value, std::optional<bool> &out)
{
    if (value.is_null()) {
        out.reset();
        return true;
    }
    bool flag = false;
    if (value.get_bool().get(flag) != SUCCESS)
        return false;
    out = flag;
    return true;
}

// A field's value where it is of the field's kind. One of another kind is
// still checked and counts against the document only if no later key of the
// same name replaces it: `wrong` says so.
template<typename Slot>
bool field(ondemand::value member, Slot &slot, bool &wrong)
{
    // Example: `"title":5` sets `wrong`, and a following `"title":"a"` clears it and fills the
    // slot. In the other order the text is dropped and `wrong` stays set.
    wrong = !take(member, slot);
    if (!wrong)
        return true;
    slot.reset();
    // Asking for the wrong kind does not consume the value, so it can still be walked here. A
    // member of a metric or item stands at depth 4: root 1, list 2, record 3, member 4.
    return skip(member, 4);
}

// An object's members matched against `names`; `readOne(i, value)` reads the
// value of key `i`, and every other value is checked and dropped.
template<typename ReadOne>
bool record(ondemand::value value, std::span<const std::string_view> names, int depth, ReadOne readOne)
{
    ondemand::object object;
    if (value.get_object().get(object) != SUCCESS)
        return false;
    for (auto field : object) {
        std::string_view key;
        ondemand::value member;
        if (field.unescaped_key().get(key) != SUCCESS || field.value().get(member) != SUCCESS)
            return false;
        // On-Demand would pass over an untouched value without validating it, so unknown keys go
        // through skip() as well. `readOne` must likewise consume its value or return false.
        const size_t index = match(names, key);
        if (!(index < names.size() ? readOne(index, member) : skip(member, depth + 1)))
            return false;
    }
    return true;
}

bool item(ondemand::value value, Feed::Builder &feed)
{
    constexpr auto &keys = SnapshotKeys::item;
    // Every field optional while reading, the later of two keys counting;
    // then the required ones must be there.
    std::array<std::optional<std::string_view>, keys.names.size()> texts;
    std::optional<bool> flag;
    std::array<bool, keys.names.size()> wrong{};
    const auto readOne = [&](size_t index, ondemand::value member) {
        return index == keys["unread"].index ? field(member, flag, wrong[index])
                                             : field(member, texts[index], wrong[index]);
    };
    if (!record(value, keys.names, 3, readOne) || std::find(wrong.begin(), wrong.end(), true) != wrong.end())
        return false;
    FeedItemView entry;
    size_t index = 0;
    bool complete = true;
    // Walks the view's fields in step with the key table: `index` must move once per field, the
    // flag included, and both orders must agree, or texts land in the wrong fields. The field's
    // type picks the rule: a plain string_view is required, so null or a missing key fails it,
    // while an optional may stay empty.
    forEachField(
        [&](std::string_view, auto &field) {
            using Field = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<Field, std::string_view>) {
                complete = complete && texts[index].has_value();
                field = texts[index].value_or(std::string_view());
            } else if constexpr (std::is_same_v<Field, std::optional<bool>>) {
                field = flag;
            } else {
                field = texts[index];
            }
            ++index;
        },
        entry);
    if (!complete)
        return false;
    feed.append(entry);
    return true;
}

bool metric(ondemand::value value, Metric &out)
{
    constexpr auto &keys = SnapshotKeys::metric;
    std::array<std::optional<std::string_view>, keys.names.size()> texts;
    std::array<bool, keys.names.size()> wrong{};
    const auto readOne = [&](size_t index, ondemand::value member) {
        return field(member, texts[index], wrong[index]);
    };
    if (!record(value, keys.names, 3, readOne) || std::find(wrong.begin(), wrong.end(), true) != wrong.end())
        return false;
    // Dereferences the optional unchecked: call it for a required key only after the test below,
    // and for `detail` only inside its own test.
    const auto text = [&](size_t index) { return PeerJson::decodeText(*texts[index]); };
    if (!texts[keys["id"].index] || !texts[keys["label"].index] || !texts[keys["value"].index])
        return false;
    out.id = text(keys["id"].index);
    out.label = text(keys["label"].index);
    out.value = text(keys["value"].index);
    if (texts[keys["detail"].index])
        out.detail = text(keys["detail"].index);
    return true;
}

} // namespace

namespace OnDemandBaseline {

std::optional<AppSnapshot> read(const QByteArray &json)
{
    std::string_view bytes(json.constData(), size_t(json.size()));
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    // The parser reads past the end: in place where the buffer has room.
    simdjson::padded_string copy;
    simdjson::padded_string_view input;
    if (size_t(json.capacity() - json.size()) >= simdjson::SIMDJSON_PADDING) {
        input = simdjson::padded_string_view(bytes.data(), bytes.size(), bytes.size() + simdjson::SIMDJSON_PADDING);
    } else {
        copy = simdjson::padded_string(bytes);
        input = copy;
    }
    ondemand::parser parser;
    ondemand::document document;
    if (parser.iterate(input).get(document) != SUCCESS)
        return std::nullopt;
    ondemand::value root;
    if (document.get_value().get(root) != SUCCESS)
        return std::nullopt;

    constexpr auto &keys = SnapshotKeys::snapshot;
    AppSnapshot snapshot;
    std::array<std::optional<std::string_view>, 2> texts; // ownerName, headline
    std::array<bool, 2> wrong{};
    // Tells `"metrics":[]`, which is accepted, from no metrics key at all; an unset `feed` does
    // the same for items.
    bool metricsRead = false;
    std::optional<Feed::Builder> feed;
    const auto readOne = [&](size_t index, ondemand::value member) {
        if (index == keys["metrics"].index || index == keys["items"].index) {
            ondemand::array array;
            if (member.get_array().get(array) != SUCCESS)
                return false;
            if (index == keys["metrics"].index) {
                // A repeated key starts over, so an earlier list's records do not mix with the
                // later one's; emplace() below does the same for the feed.
                snapshot.metrics.clear();
                metricsRead = true;
                for (auto element : array) {
                    ondemand::value value;
                    if (element.get(value) != SUCCESS || !metric(value, snapshot.metrics.emplace_back()))
                        return false;
                }
                return true;
            }
            // The first argument estimates the entry count as one per 48 bytes plus one: 4,800
            // bytes give 101.
            feed.emplace(qsizetype(json.size() / 48 + 1), json.size());
            for (auto element : array) {
                ondemand::value value;
                if (element.get(value) != SUCCESS || !item(value, *feed))
                    return false;
            }
            return true;
        }
        const size_t which = index == keys["ownerName"].index ? 0 : 1;
        return field(member, texts[which], wrong[which]);
    };
    // Nothing may follow the document's one value.
    if (!record(root, keys.names, 1, readOne) || document.current_location().error() != simdjson::OUT_OF_BOUNDS)
        return std::nullopt;
    // Judged only after the whole object, so key order does not matter and a text of the wrong
    // kind is forgiven if a later copy replaced it.
    if (wrong[0] || wrong[1] || !texts[0] || !texts[1] || !metricsRead || !feed)
        return std::nullopt;
    // These views die with `parser` at the end of this function, hence the decoding here.
    snapshot.ownerName = PeerJson::decodeText(*texts[0]);
    snapshot.headline = PeerJson::decodeText(*texts[1]);
    snapshot.items = std::move(*feed).finish();
    return snapshot;
}

} // namespace OnDemandBaseline
