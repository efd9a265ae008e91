/*
 * Turns a peer's JSON bytes into checked Qt values and, when something does not fit, says where
 * and why. Reader::parse() yields the root element; a Record is then opened on an object, which
 * sorts its fields by key name, and the typed read methods fetch them by position. Failures on
 * this path end in Reader::fail(), which keeps the first one, so callers can stop at the first
 * false. Elements and text views point into the simdjson parser's memory, so the parser must
 * outlive them and not parse again meanwhile. Repeated short texts go through TextPool, so that
 * equal values share one QString buffer.
 */
#include "model/PeerJson.h"

#include <QByteArray>
#include <QStringList>

#include <charconv>

using namespace Qt::StringLiterals;

namespace PeerJson {

// An empty place stands for the document as a whole, so the problem is then given without a
// prefix.
QString ReadError::message() const
{
    return place.isEmpty() ? problem : place + u": "_s + problem;
}

namespace {

bool isAscii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// The same conversion for keys with non-ASCII letters, with full Unicode case mapping.
std::string convertUnicodeWords(const QString &leading, const QStringList &words, const QString &trailing)
{
    // Needs at least one word, and no empty ones, because of first() and front(); the caller
    // ensures both by passing a middle part that begins and ends with a non-underscore and by
    // skipping empty parts.
    QString joined = leading + words.first().toLower();
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString &word = words[i];
        // A letter outside the basic plane takes two UTF-16 units; cutting between them would
        // leave halves that have no upper case.
        const qsizetype firstLength = word.front().isHighSurrogate() && word.size() > 1 ? 2 : 1;
        joined += word.left(firstLength).toUpper() + word.mid(firstLength).toLower();
    }
    joined += trailing;
    return joined.toStdString();
}

} // namespace

// Underscores at both ends are kept and only the part between them is converted: "_created_at_"
// has the middle "created_at" and becomes "_createdAt_". Letters after the first of each word are
// lowered, so "my_URL" gives "myUrl".
std::string convertFromSnakeCase(std::string_view key)
{
    const size_t first = key.find_first_not_of('_');
    if (first == std::string_view::npos) // empty, or only underscores
        return std::string(key);
    const size_t last = key.find_last_not_of('_');
    const std::string_view middle = key.substr(first, last - first + 1);
    // Without an inner underscore the key is returned untouched, capitals included: "myURL" stays
    // "myURL", whereas the loop below would lower it.
    if (middle.find('_') == std::string_view::npos) // a single word
        return std::string(key);

    const std::string_view leading = key.substr(0, first);
    const std::string_view trailing = key.substr(last + 1);

    if (!isAscii(middle)) {
        const QStringList words = QString::fromUtf8(middle.data(), qsizetype(middle.size()))
                                      .split(u'_', Qt::SkipEmptyParts);
        return convertUnicodeWords(QString::fromUtf8(leading.data(), qsizetype(leading.size())), words,
                                   QString::fromUtf8(trailing.data(), qsizetype(trailing.size())));
    }

    std::string result(leading);
    bool firstWord = true;
    bool atWordStart = true;
    for (char c : middle) {
        if (c == '_') {
            // Only the underscore that ends a word counts; further ones change nothing, so "a__b"
            // gives "aB" just as "a_b" does.
            if (!atWordStart)
                firstWord = false;
            atWordStart = true;
            continue;
        }
        result += (atWordStart && !firstWord) ? asciiUpper(c) : asciiLower(c);
        atWordStart = false;
    }
    result += trailing;
    return result;
}

// Builds the text from the root down by recursion, for example "peers[2].name". The root has no
// parent and adds nothing, which is why the first key gets no dot. A step with an index of zero or
// more is a list position; a negative index marks a key.
QString Path::toString() const
{
    if (!m_parent)
        return QString();
    QString text = m_parent->toString();
    if (m_index >= 0)
        return text + u'[' + QString::number(m_index) + u']';
    const QString key = QString::fromUtf8(m_key.data(), qsizetype(m_key.size()));
    return text.isEmpty() ? key : text + u'.' + key;
}

namespace {

// QString::fromUtf8 drops a byte order mark at the start; a peer's text is
// kept exactly as sent, so it is put back.
QString fromPeerUtf8(std::string_view text)
{
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark)) {
        text.remove_prefix(byteOrderMark.size());
        return QChar(0xFEFF) + QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// FNV-1a: the pooled texts are short, and this is cheaper than a general hash.
size_t hashText(std::string_view text)
{
    size_t hash = 14695981039346656037ULL;
    for (char c : text) {
        // The cast stops bytes from 0x80 up from being sign-extended where char is signed, which
        // would flip all the high bits of the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Counted in UTF-8 bytes, not characters; a text of exactly 32 bytes is still pooled.
constexpr size_t longestPooledText = 32;

// Keys and pooled texts are short: a plain loop beats a call to the library.
bool sameBytes(const char *a, const char *b, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

bool hasUnderscore(std::string_view key)
{
    for (char c : key) {
        if (c == '_')
            return true;
    }
    return false;
}
// With the table at most half full, this limit also caps it at 8192 slots.
constexpr size_t mostPooledTexts = 4096;

} // namespace

// A hit returns a QString that shares its buffer with the pooled one. Once the pool is full, known
// texts are still found, while new ones are decoded afresh at each call and not kept.
QString TextPool::intern(std::string_view text)
{
    // Long texts are rarely repeated; pooling them would only cost memory.
    if (text.size() > longestPooledText)
        return fromPeerUtf8(text);
    const size_t hash = hashText(text);
    if (QString *value = find(text, hash))
        return *value;
    QString value = fromPeerUtf8(text);
    if (m_count < mostPooledTexts)
        insert(QByteArray(text.data(), qsizetype(text.size())), value, hash);
    return value;
}

// Makes later intern() calls for the same bytes share the caller's own buffer. If the text is
// already pooled, its value is replaced; strings handed out earlier keep the old buffer.
void TextPool::seed(const QString &text)
{
    const QByteArray key = text.toUtf8();
    const std::string_view view(key.constData(), size_t(key.size()));
    if (view.size() > longestPooledText || m_count >= mostPooledTexts)
        return;
    const size_t hash = hashText(view);
    if (QString *value = find(view, hash))
        *value = text;
    else
        insert(key, text, hash);
}

// Linear probing from the hashed slot. The returned pointer goes stale when the table grows, so it
// must be used before the next insert().
QString *TextPool::find(std::string_view text, size_t hash)
{
    // Before the first insert there are no slots, and the mask below would wrap round to the
    // largest size_t.
    if (m_slots.empty())
        return nullptr;
    // Masking replaces the modulo only because the slot count is a power of two: grow() starts at
    // 64 and doubles.
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (!slot.used)
            return nullptr;
        if (size_t(slot.key.size()) == text.size() && sameBytes(slot.key.constData(), text.data(), text.size()))
            return &slot.value;
    }
}

// The key must not be in the table yet, and hash must be hashText() of it, or find() would look in
// the wrong place. With 64 slots, the 33rd insert makes 66 > 64 and doubles the table first.
void TextPool::insert(QByteArray key, QString value, size_t hash)
{
    // At most half full, so that every probe ends at a free slot soon.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].used)
        i = (i + 1) & mask;
    m_slots[i] = Slot{std::move(key), std::move(value), true};
    ++m_count;
}

void TextPool::grow()
{
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(std::max<size_t>(64, m_slots.size() * 2)));
    // insert() counts each entry again as it is moved over. It cannot call grow() in turn, since
    // the old entries fill at most a quarter of the new table.
    m_count = 0;
    for (Slot &slot : old) {
        if (slot.used) {
            // Slots do not store their hash, so it is worked out again, and before the key is
            // moved away. Each entry needs a new place because the mask has changed.
            const size_t hash = hashText(std::string_view(slot.key.constData(), size_t(slot.key.size())));
            insert(std::move(slot.key), std::move(slot.value), hash);
        }
    }
}

QString TextDecoder::decode(std::string_view text)
{
    return fromPeerUtf8(text);
}

// Decodes many texts into one allocation instead of one each. The price is that any single string
// still in use keeps the whole block alive.
void TextDecoder::decodeShared(std::span<const std::string_view> texts, std::span<QString *const> out)
{
    Q_ASSERT(texts.size() == out.size() && !texts.empty());
    // UTF-16 never needs more code units than UTF-8 has bytes; each text
    // keeps its terminating null, as every QString does.
    qsizetype capacity = 0;
    // "ab" and "c" reserve 3 + 2 = 5 units. The null counted for each text keeps the capacity
    // above zero even when all texts are empty.
    for (std::string_view text : texts)
        capacity += qsizetype(text.size()) + 1;
    auto [header, data] = QTypedArrayData<char16_t>::allocate(capacity);
    Q_CHECK_PTR(header);

    char16_t *cursor = data;
    for (size_t i = 0; i < texts.size(); ++i) {
        char16_t *begin = cursor;
        const QByteArrayView bytes(texts[i].data(), qsizetype(texts[i].size()));
        cursor = reinterpret_cast<char16_t *>(m_decoder.appendToBuffer(reinterpret_cast<QChar *>(begin), bytes));
        *cursor++ = u'\0';
        // Each string holds one reference to the block; the last one frees it.
        if (i > 0)
            header->ref();
        *out[i] = QString(QString::DataPointer(header, begin, cursor - 1 - begin));
    }
}

std::optional<simdjson::dom::element> Reader::parse(simdjson::dom::parser &parser, const QByteArray &bytes)
{
    // Catches input of nothing but whitespace too, so that it gets a plain message rather than a
    // parser error.
    if (QByteArrayView(bytes).trimmed().isEmpty()) {
        fail(Path(), u"the document is empty"_s);
        return std::nullopt;
    }
    simdjson::dom::element root;
    // simdjson may read a little past the end of its input. If the array has enough spare capacity
    // it is parsed in place; otherwise the parser is told to make a padded copy. The subtraction
    // is signed, so an array over raw data, whose capacity is 0, gives a negative number and takes
    // the copy.
    const bool padded = bytes.capacity() - bytes.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
    const auto error = parser.parse(bytes.constData(), size_t(bytes.size()), !padded).get(root);
    if (error) {
        switch (error) {
        case simdjson::UTF8_ERROR:
            fail(Path(), u"the document is not valid UTF-8 text"_s);
            break;
        case simdjson::CAPACITY:
        case simdjson::MEMALLOC:
            fail(Path(), u"the document is too large to be read"_s);
            break;
        case simdjson::DEPTH_ERROR:
            fail(Path(), u"the document is nested too deeply"_s);
            break;
        default:
            fail(Path(), u"the document is not valid JSON ("_s + QString::fromUtf8(simdjson::error_message(error))
                             + u')');
            break;
        }
        return std::nullopt;
    }
    // Valid JSON can also be a list or a bare value at the top; those are refused here.
    if (root.type() != simdjson::dom::element_type::OBJECT) {
        fail(Path(), u"expected an object at the top level, found "_s + describe(root));
        return std::nullopt;
    }
    return root;
}

// Returns false in every case, so that callers can write "return fail(...)". The path is turned
// into text only for the error that is kept.
bool Reader::fail(const Path &path, QString problem)
{
    if (!m_error)
        m_error = ReadError{path.toString(), std::move(problem)};
    return false;
}

// A name's position in keyNames is the number that the read methods take as key. Names must be in
// converted form: a field "user_name" is looked up as "userName" and would not match a name spelt
// "user_name".
Record::Record(Reader &reader, const Path &path, std::span<const std::string_view> keyNames)
    : m_reader(reader)
    , m_path(path)
    , m_keyNames(keyNames)
{
    Q_ASSERT(keyNames.size() <= maxKeys);
}

// Walks the fields once and files each known value under its name's position; unknown keys are
// ignored. It must succeed before any read method is called. Missing keys are not noticed here but
// when a required one is read. Marks are only set, never cleared, so use one Record per object.
bool Record::open(simdjson::dom::element element)
{
    simdjson::dom::object object;
    if (element.get_object().get(object))
        return m_reader.fail(m_path, u"expected an object, found "_s + describe(element));

    for (auto field : object) {
        const std::string_view key = field.key;
        // Most keys have no underscore and are compared as they are.
        std::string converted;
        // name may point into converted, which is why that string is declared outside the if and
        // lives for the whole turn of the loop.
        std::string_view name = key;
        if (hasUnderscore(key)) {
            converted = convertFromSnakeCase(key);
            name = converted;
        }
        for (size_t i = 0; i < m_keyNames.size(); ++i) {
            const std::string_view candidate = m_keyNames[i];
            // Length and first letter rule out most names without a comparison.
            if (candidate.size() == name.size() && (name.empty() || candidate[0] == name[0])
                && sameBytes(candidate.data(), name.data(), name.size())) {
                // When two keys convert to the same name, the later one counts.
                m_values[i] = field.value;
                m_present[i] = true;
                break;
            }
        }
    }
    return true;
}

// value is set only when the key was present, and callers use it only for Presence::value. As the
// later of two equal keys counts, a later null hides an earlier value.
Record::Presence Record::lookup(size_t key, simdjson::dom::element &value) const
{
    if (!m_present[key])
        return Presence::missing;
    value = m_values[key];
    return value.is_null() ? Presence::null : Presence::value;
}

// Reported at the record itself, since there is no usable value to point to; wrongKind() reports
// at the key's own path instead.
bool Record::missingRequired(size_t key, Presence presence)
{
    const QString name = QString::fromUtf8(m_keyNames[key].data(), qsizetype(m_keyNames[key].size()));
    return m_reader.fail(m_path, u"the required key \""_s + name
                                      + (presence == Presence::null ? u"\" is null"_s : u"\" is missing"_s));
}

// Gives messages such as "expected text, found the number 5"; expected must be Latin-1.
bool Record::wrongKind(size_t key, simdjson::dom::element value, const char *expected)
{
    return m_reader.fail(pathOf(key), u"expected "_s + QLatin1StringView(expected) + u", found "_s + describe(value));
}

namespace {

QString toQString(std::string_view text)
{
    return fromPeerUtf8(text);
}

} // namespace

// Checks in two steps, presence and then kind, as the other required reads do; out is written only
// on success.
bool Record::requiredText(size_t key, QString &out)
{
    simdjson::dom::element value;
    const Presence presence = lookup(key, value);
    if (presence != Presence::value)
        return missingRequired(key, presence);
    std::string_view text;
    if (value.get_string().get(text))
        return wrongKind(key, value, "text");
    out = toQString(text);
    return true;
}

// Copies nothing: the view points into the parser's memory and must be used or copied before the
// parser is reused or destroyed.
bool Record::requiredText(size_t key, std::string_view &out)
{
    simdjson::dom::element value;
    const Presence presence = lookup(key, value);
    if (presence != Presence::value)
        return missingRequired(key, presence);
    if (value.get_string().get(out))
        return wrongKind(key, value, "text");
    return true;
}

// For values that recur across records; the result is the same text as requiredText() gives, only
// with a shared buffer.
bool Record::requiredPooledText(size_t key, QString &out)
{
    simdjson::dom::element value;
    const Presence presence = lookup(key, value);
    if (presence != Presence::value)
        return missingRequired(key, presence);
    std::string_view text;
    if (value.get_string().get(text))
        return wrongKind(key, value, "text");
    out = m_reader.pool().intern(text);
    return true;
}

// A missing key and a null both count as success and clear out, so an old value cannot linger. A
// value of another kind is still an error.
bool Record::optionalText(size_t key, std::optional<QString> &out)
{
    simdjson::dom::element value;
    if (lookup(key, value) != Presence::value) {
        out.reset();
        return true;
    }
    std::string_view text;
    if (value.get_string().get(text))
        return wrongKind(key, value, "text");
    out = toQString(text);
    return true;
}

bool Record::optionalPooledText(size_t key, std::optional<QString> &out)
{
    simdjson::dom::element value;
    if (lookup(key, value) != Presence::value) {
        out.reset();
        return true;
    }
    std::string_view text;
    if (value.get_string().get(text))
        return wrongKind(key, value, "text");
    out = m_reader.pool().intern(text);
    return true;
}

// Takes only JSON true and false; 0, 1 or the text "true" is a wrong kind.
bool Record::optionalBool(size_t key, std::optional<bool> &out)
{
    simdjson::dom::element value;
    if (lookup(key, value) != Presence::value) {
        out.reset();
        return true;
    }
    bool flag = false;
    if (value.get_bool().get(flag))
        return wrongKind(key, value, "true or false");
    out = flag;
    return true;
}

// An empty list is accepted, and the elements are not checked here; their kinds are left to the
// caller.
bool Record::requiredArray(size_t key, simdjson::dom::array &out)
{
    simdjson::dom::element value;
    const Presence presence = lookup(key, value);
    if (presence != Presence::value)
        return missingRequired(key, presence);
    if (value.get_array().get(out))
        return wrongKind(key, value, "a list");
    return true;
}

// Words a value for error messages. The value_unsafe() calls skip the error check, which is sound
// because each case has already established the type.
QString describe(simdjson::dom::element value)
{
    using Type = simdjson::dom::element_type;
    switch (value.type()) {
    case Type::OBJECT:
        return u"an object"_s;
    case Type::ARRAY:
        return u"a list"_s;
    case Type::STRING: {
        QString text = toQString(value.get_string().value_unsafe());
        // Keeps messages short: 41 UTF-16 units become the first 40 and an ellipsis, while 40 are
        // shown whole.
        if (text.size() > 40)
            text = text.left(40) + u'\u2026';
        return u"the text \""_s + text + u'"';
    }
    case Type::INT64:
        return u"the number "_s + QString::number(value.get_int64().value_unsafe());
    // simdjson reports this type only for whole numbers too large for a signed 64-bit integer.
    case Type::UINT64:
        return u"the number "_s + QString::number(value.get_uint64().value_unsafe());
    case Type::DOUBLE: {
        char buffer[32];
        // Writes the shortest digits that read back as the same double, so 0.1 shows as 0.1 and
        // 1.0 as 1. That fits in 32 characters. No null is written, hence the length taken from
        // result.ptr.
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

// Appends text as a JSON string, working on its UTF-8 bytes. Bytes from 0x80 up are copied as they
// are, so non-ASCII letters stay readable.
void appendQuoted(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (char c : text.toUtf8()) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters below.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

} // namespace PeerJson
