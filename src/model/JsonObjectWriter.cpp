/*
 * Fields collect in one buffer that starts as an open brace: each adds its key, then its value.
 * finish() closes the object and moves the buffer out, so it must come last.
 */
#include "model/JsonObjectWriter.h"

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

JsonObjectWriter &JsonObjectWriter::boolean(std::string_view key, std::optional<bool> value)
{
    if (value) {
        appendKey(key);
        m_out += *value ? "true" : "false";
    }
    return *this;
}

QByteArray JsonObjectWriter::finish()
{
    m_out += '}';
    return std::move(m_out);
}

void JsonObjectWriter::appendKey(std::string_view key)
{
    // Only the first key goes without a comma. An absent optional never gets here, so it leaves no
    // stray one.
    if (!std::exchange(m_empty, false))
        m_out += ',';
    m_out += '"';
    // Keys go in unescaped, so they must hold no quote, backslash or control character.
    m_out.append(key.data(), qsizetype(key.size()));
    m_out += "\":";
}

void appendQuoted(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (char c : text.toUtf8()) {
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
