/*
 * Turns a snake_case key into camel case: the outer underscores are split off, the words between
 * them lowercased, and each later word's first letter raised. ASCII words are converted byte by
 * byte; a key with other letters goes through QString. Both ways put the outer underscores back
 * unchanged.
 */
#include "json/SnakeCase.h"

#include <QString>
#include <QStringList>

namespace PeerJson {

namespace {

bool isAscii(std::string_view text)
{
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would compare as smaller
        // without the cast.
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

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The same conversion for keys with non-ASCII letters, with full Unicode case mapping.
std::string convertUnicodeWords(std::string_view leading, std::string_view middle, std::string_view trailing)
{
    const QStringList words = fromUtf8(middle).split(u'_', Qt::SkipEmptyParts);
    // There is a first word, as the middle part starts and ends with something other than an
    // underscore.
    QString joined = fromUtf8(leading) + words.first().toLower();
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString &word = words[i];
        // A letter beyond U+FFFF takes two QChars, which must be raised together.
        const qsizetype firstLength = word.front().isHighSurrogate() && word.size() > 1 ? 2 : 1;
        joined += word.left(firstLength).toUpper() + word.mid(firstLength).toLower();
    }
    joined += fromUtf8(trailing);
    return joined.toStdString();
}

} // namespace

std::string convertFromSnakeCase(std::string_view key)
{
    const size_t first = key.find_first_not_of('_');
    if (first == std::string_view::npos) // empty, or only underscores
        return std::string(key);
    const size_t last = key.find_last_not_of('_');
    const std::string_view middle = key.substr(first, last - first + 1);
    // Its case is kept too: "ID" stays "ID", while "USER_ID" becomes "userId".
    if (middle.find('_') == std::string_view::npos) // a single word
        return std::string(key);

    const std::string_view leading = key.substr(0, first);
    const std::string_view trailing = key.substr(last + 1);
    if (!isAscii(middle))
        return convertUnicodeWords(leading, middle, trailing);

    std::string result(leading);
    bool firstWord = true;
    bool atWordStart = true;
    for (char c : middle) {
        if (c == '_') {
            // Repeated underscores count as one: "a__b" becomes "aB".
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

} // namespace PeerJson
