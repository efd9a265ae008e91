/*
 * Turns simdjson's error codes and parsed values into the wording of read errors: one function
 * covers a parse that failed, the other names a value of the wrong kind.
 */
#include "json/SimdjsonErrors.h"

#include "model/TextDecoder.h"

#include <charconv>

using namespace Qt::StringLiterals;

namespace PeerJson {

QString describeParseError(simdjson::error_code error)
{
    switch (error) {
    case simdjson::UTF8_ERROR:
        return u"the document is not valid UTF-8 text"_s;
    case simdjson::CAPACITY:
    case simdjson::MEMALLOC:
        return u"the document is too large to be read"_s;
    case simdjson::DEPTH_ERROR:
        return u"the document is nested too deeply"_s;
    default:
        return u"the document is not valid JSON ("_s + QString::fromUtf8(simdjson::error_message(error)) + u')';
    }
}

QString describe(simdjson::dom::element value)
{
    using Type = simdjson::dom::element_type;
    // Each case asks only for the type just matched, which is what lets value_unsafe() skip the
    // error check.
    switch (value.type()) {
    case Type::OBJECT:
        return u"an object"_s;
    case Type::ARRAY:
        return u"a list"_s;
    case Type::STRING: {
        QString text = decodeText(value.get_string().value_unsafe());
        // Counts UTF-16 units: 40 stay whole, 41 become 40 and an ellipsis.
        if (text.size() > 40)
            text = text.left(40) + u'\u2026';
        return u"the text \""_s + text + u'"';
    }
    case Type::INT64:
        return u"the number "_s + QString::number(value.get_int64().value_unsafe());
    case Type::UINT64:
        return u"the number "_s + QString::number(value.get_uint64().value_unsafe());
    case Type::DOUBLE: {
        // The shortest form that reads back as the same double takes at most 24 characters, so 32
        // suffice; 1.0 gives "1". No terminator is written, hence the length from result.ptr.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.get_double().value_unsafe());
        return u"the number "_s + QString::fromLatin1(buffer, result.ptr - buffer);
    }
    case Type::BOOL:
        return value.get_bool().value_unsafe() ? u"true"_s : u"false"_s;
    case Type::NULL_VALUE:
        return u"null"_s;
    }
    return u"a value"_s;
}

} // namespace PeerJson
