#pragma once

#include "model/Expected.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <simdjson.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The one rule set by which documents from peers (the backend's snapshot and
// the update feed) are read:
//  - keys are converted from snake case before they are matched;
//  - keys that match no field are ignored;
//  - a missing or null required key fails the whole document;
//  - a missing or null optional key leaves the field absent;
//  - values are never converted from one JSON kind to another;
//  - fields are read in declaration order and reading stops at the first failure.
// The whole document is validated (syntax and UTF-8) before anything is read.
namespace PeerJson {

// Why a document could not be read, and where: "items[3].unread" and
// "expected true or false, found the number 1".
struct ReadError
{
    QString place;
    QString problem;

    QString message() const;
    friend bool operator==(const ReadError &, const ReadError &) = default;
};

template<typename T>
using ReadResult = Expected<T, ReadError>;

// "owner_name" -> "ownerName"; single words and all-underscore keys are kept as
// they are; leading and trailing underscores survive the conversion.
std::string convertFromSnakeCase(std::string_view key);

// A place in a document, built on the stack while descending and turned into
// text only when something fails there.
class Path
{
public:
    Path() = default;
    Path child(std::string_view key) const { return Path(this, key, -1); }
    Path element(qsizetype index) const { return Path(this, {}, index); }
    QString toString() const;

private:
    Path(const Path *parent, std::string_view key, qsizetype index)
        : m_parent(parent)
        , m_key(key)
        , m_index(index)
    {
    }

    const Path *m_parent = nullptr;
    std::string_view m_key;
    qsizetype m_index = -1;
};

// Shares one QString between the many equal short texts of a document
// (section names, states, badges), so a large feed holds each only once.
class TextPool
{
public:
    QString intern(std::string_view text);
    // Makes `text` the shared form of its value, so that later equal texts
    // share its characters (and compare equal by address).
    void seed(const QString &text);

private:
    struct Slot
    {
        QByteArray key;
        QString value;
        bool used = false;
    };

    QString *find(std::string_view text, size_t hash);
    void insert(QByteArray key, QString value, size_t hash);
    void grow();

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

// Converts UTF-8 texts that a peer has sent and the parser has validated.
class TextDecoder
{
public:
    QString decode(std::string_view text);

    // The texts of one record in a single allocation shared by the strings
    // that hold them: one allocation where there would be several, and one
    // block to free. Each string is a plain, independent value.
    void decodeShared(std::span<const std::string_view> texts, std::span<QString *const> out);

private:
    // Stateless, and a leading byte order mark is text like any other.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                       | QStringDecoder::Flag::ConvertInitialBom};
};

// State of one reading pass: the first failure, and the text pool.
class Reader
{
public:
    // Parses and validates the bytes. On failure the error is set. When the
    // buffer has room for the parser's padding it is read in place.
    std::optional<simdjson::dom::element> parse(simdjson::dom::parser &parser, const QByteArray &bytes);

    bool fail(const Path &path, QString problem);
    ReadError takeError() { return std::move(*m_error); }
    TextPool &pool() { return m_pool; }
    TextDecoder &decoder() { return m_decoder; }

private:
    std::optional<ReadError> m_error;
    TextPool m_pool;
    TextDecoder m_decoder;
};

// One JSON object matched against the key names of a record. Accessors take
// the index of a key name and return false (with the reader's error set) when
// the value breaks a rule.
class Record
{
public:
    static constexpr size_t maxKeys = 8;

    Record(Reader &reader, const Path &path, std::span<const std::string_view> keyNames);

    // Fails unless the element is an object; collects its keys.
    bool open(simdjson::dom::element element);

    bool requiredText(size_t key, QString &out);
    // The text as the document holds it, valid as long as the parser's document.
    bool requiredText(size_t key, std::string_view &out);
    bool requiredPooledText(size_t key, QString &out);
    bool optionalText(size_t key, std::optional<QString> &out);
    bool optionalPooledText(size_t key, std::optional<QString> &out);
    bool optionalBool(size_t key, std::optional<bool> &out);
    bool requiredArray(size_t key, simdjson::dom::array &out);

    Path pathOf(size_t key) const { return m_path.child(m_keyNames[key]); }

private:
    enum class Presence { missing, null, value };
    Presence lookup(size_t key, simdjson::dom::element &value) const;
    bool missingRequired(size_t key, Presence presence);
    bool wrongKind(size_t key, simdjson::dom::element value, const char *expected);

    Reader &m_reader;
    const Path &m_path;
    std::span<const std::string_view> m_keyNames;
    std::array<simdjson::dom::element, maxKeys> m_values{};
    std::array<bool, maxKeys> m_present{};
};

// "the number 1", "the text \"true\"", "a list": how a value is named in errors.
QString describe(simdjson::dom::element value);

// JSON text for the writers: a quoted, escaped string.
void appendQuoted(QByteArray &out, const QString &text);

} // namespace PeerJson
