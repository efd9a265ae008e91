#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>
#include <utility>

// Writes one JSON object field by field, in the order of the calls: texts
// quoted and escaped, absent optional fields left out rather than written as
// null.
class JsonObjectWriter
{
public:
    JsonObjectWriter &text(std::string_view key, const QString &value);
    JsonObjectWriter &text(std::string_view key, const std::optional<QString> &value);
    // A text that is UTF-8 already, as a feed stores it.
    JsonObjectWriter &text(std::string_view key, std::string_view utf8);
    JsonObjectWriter &text(std::string_view key, std::optional<std::string_view> utf8);
    JsonObjectWriter &boolean(std::string_view key, std::optional<bool> value);

    // A list whose elements `writeOne` turns into JSON.
    template<typename List, typename WriteOne>
    JsonObjectWriter &list(std::string_view key, const List &elements, WriteOne writeOne)
    {
        appendKey(key);
        m_out += '[';
        bool first = true;
        for (const auto &element : elements) {
            if (!std::exchange(first, false))
                m_out += ',';
            m_out += writeOne(element);
        }
        m_out += ']';
        return *this;
    }

    // Writes `key` and hands over the text so far, for the caller to write
    // the key's value itself (a long list, piece by piece); the writer goes
    // on after that value.
    QByteArray before(std::string_view key);

    // The object's text, closed; the writer is spent.
    QByteArray finish();

private:
    void appendKey(std::string_view key);

    QByteArray m_out = "{";
    bool m_empty = true;
};

// A JSON string: the text quoted, with quotes, backslashes and control
// characters escaped.
void appendQuoted(QByteArray &out, const QString &text);
void appendQuoted(QByteArray &out, std::string_view utf8);
