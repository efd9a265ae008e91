/*
 * Builds one JSON object's text in a single buffer. A field that is written goes through
 * appendKey, which places the comma, and its value is appended after it; finish closes the object
 * and moves the buffer out, so it comes last.
 */
#include "json/JsonObjectWriter.h"

JsonObjectWriter &JsonObjectWriter::text(std::string_view key, const QString &value)
{
    appendKey(key);
    appendQuoted(m_out, value);
    return *this;
}

JsonObjectWriter &JsonObjectWriter::text(std::string_view key, const std::optional<QString> &value)
{
    return value ? text(key, *value) : *this;
}

JsonObjectWriter &JsonObjectWriter::text(std::string_view key, std::string_view utf8)
{
    appendKey(key);
    appendQuoted(m_out, utf8);
    return *this;
}

JsonObjectWriter &JsonObjectWriter::text(std::string_view key, std::optional<std::string_view> utf8)
{
    return utf8 ? text(key, *utf8) : *this;
}

JsonObjectWriter &JsonObjectWriter::boolean(std::string_view key, std::optional<bool> value)
{
    if (value) {
        appendKey(key);
        m_out += *value ? "true" : "false";
    }
    return *this;
}

QByteArray JsonObjectWriter::before(std::string_view key)
{
    appendKey(key);
    // m_empty stays false while the buffer starts afresh, so the next key begins with the comma
    // that follows the caller's value.
    return std::exchange(m_out, QByteArray());
}

QByteArray JsonObjectWriter::finish()
{
    m_out += '}';
    return std::move(m_out);
}

// The key is copied unescaped, so it must hold no quote, backslash or control character.
void JsonObjectWriter::appendKey(std::string_view key)
{
    if (!std::exchange(m_empty, false))
        m_out += ',';
    m_out += '"';
    m_out.append(key.data(), qsizetype(key.size()));
    m_out += "\":";
}

void appendQuoted(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    appendQuoted(out, std::string_view(utf8.constData(), size_t(utf8.size())));
}

void appendQuoted(QByteArray &out, std::string_view utf8)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // Plain bytes go over in runs: a large feed is written a text at a time.
    const char *run = utf8.data();
    const auto flush = [&out, &run](const char *upTo) {
        out.append(run, qsizetype(upTo - run));
        run = upTo + 1;
    };
    for (const char &c : utf8) {
        // Unsigned, since UTF-8 bytes from 0x80 up would be negative in a signed char and pass for
        // control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && c != '"' && c != '\\')
            continue;
        flush(&c);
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
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 0xf];
        }
    }
    // The rest after the last escaped byte, or the whole text if none was.
    flush(utf8.data() + utf8.size());
    out += '"';
}
