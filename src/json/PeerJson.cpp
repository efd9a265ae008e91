#include "json/PeerJson.h"

#include "base/HugePages.h"
#include "json/SimdjsonErrors.h"

#include <QByteArrayView>

using namespace Qt::StringLiterals;

namespace PeerJson {

namespace {

// Allocates the parser's index and the document's tree before the parse for
// a large document, so that their blocks can ask for huge pages before they
// are written. A failure here is left for the parse to meet and report.
// The blocks are reached through members simdjson documents as its own; a
// version that renames them fails to build here rather than reading wrong.
void allocateTree(simdjson::dom::parser &parser, simdjson::dom::document &document, size_t size)
{
    if (size < (size_t(1) << 20) || parser.allocate(size) || document.allocate(size))
        return;
    HugePages::preferForBlock(parser.implementation->structural_indexes.get());
    HugePages::preferForBlock(document.tape.get());
    HugePages::preferForBlock(document.string_buf.get());
}

} // namespace

std::optional<simdjson::dom::element> Reader::parse(simdjson::dom::document &document, const QByteArray &bytes)
{
    // One byte order mark may lead the document, as editors and some servers
    // write it; anywhere else it stays an error.
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    if (text.trimmed().isEmpty()) {
        fail(Path(), u"the document is empty"_s);
        return std::nullopt;
    }
    simdjson::dom::element root;
    const bool padded = bytes.capacity() - bytes.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
    // A parser of its own, freed at once: its index of the document's
    // structure is as large as the document's tree and no longer needed.
    simdjson::dom::parser parser;
    allocateTree(parser, document, size_t(text.size()));
    if (const auto error = parser.parse_into_document(document, text.data(), size_t(text.size()), !padded).get(root)) {
        fail(Path(), describeParseError(error));
        return std::nullopt;
    }
    if (root.type() != simdjson::dom::element_type::OBJECT) {
        fail(Path(), u"expected an object at the top level, found "_s + describe(root));
        return std::nullopt;
    }
    return root;
}

bool Reader::fail(const Path &path, QString problem)
{
    if (!m_error)
        m_error = ReadError{path.toString(), std::move(problem)};
    return false;
}

Record::Record(Reader &reader, const Path &path, std::span<const std::string_view> keyNames)
    : m_reader(reader)
    , m_path(path)
    , m_keyNames(keyNames)
{
}

bool Record::open(simdjson::dom::element element)
{
    simdjson::dom::object object;
    if (element.get_object().get(object))
        return m_reader.fail(m_path, u"expected an object, found "_s + describe(element));

    KeyMatcher keys;
    size_t hint = 0;
    for (auto field : object) {
        const size_t index = keys.match(m_keyNames, field.key, hint);
        if (index < m_keyNames.size()) {
            // When two keys convert to the same name, the later one counts.
            m_values[index] = field.value;
            m_present[index] = true;
        }
    }
    return true;
}

template<typename T>
bool Record::read(Key key, Need need, std::optional<T> &out, const char *expected)
{
    Q_ASSERT(key.index < m_keyNames.size() && m_keyNames[key.index] == key.name);
    out.reset();
    const simdjson::dom::element value = m_values[key.index];
    if (!m_present[key.index] || value.is_null()) {
        if (need == Need::optional)
            return true;
        const QString name = QString::fromUtf8(key.name.data(), qsizetype(key.name.size()));
        return m_reader.fail(
            m_path, u"the required key \""_s + name + (m_present[key.index] ? u"\" is null"_s : u"\" is missing"_s));
    }
    T typed;
    if (value.get(typed))
        return m_reader.fail(pathOf(key),
                             u"expected "_s + QLatin1StringView(expected) + u", found "_s + describe(value));
    out = typed;
    return true;
}

bool Record::requiredText(Key key, std::string_view &out)
{
    std::optional<std::string_view> text;
    if (!read(key, Need::required, text, "text"))
        return false;
    out = *text;
    return true;
}

bool Record::requiredText(Key key, QString &out)
{
    std::string_view text;
    if (!requiredText(key, text))
        return false;
    out = decodeText(text);
    return true;
}

bool Record::optionalText(Key key, std::optional<QString> &out)
{
    std::optional<std::string_view> text;
    if (!read(key, Need::optional, text, "text"))
        return false;
    out = text ? std::optional(decodeText(*text)) : std::nullopt;
    return true;
}

bool Record::optionalText(Key key, std::optional<std::string_view> &out)
{
    return read(key, Need::optional, out, "text");
}

bool Record::optionalBool(Key key, std::optional<bool> &out)
{
    return read(key, Need::optional, out, "true or false");
}

bool Record::requiredArray(Key key, simdjson::dom::array &out)
{
    std::optional<simdjson::dom::array> array;
    if (!read(key, Need::required, array, "a list"))
        return false;
    out = *array;
    return true;
}

} // namespace PeerJson
