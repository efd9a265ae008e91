#pragma once

#include <QString>

#include <string_view>

namespace PeerJson {

// A place in a document, built on the stack while descending and turned into
// text only when something fails there: "items[3].unread".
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

} // namespace PeerJson
