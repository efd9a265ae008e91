#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>
#include <vector>

namespace PeerJson {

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

} // namespace PeerJson
