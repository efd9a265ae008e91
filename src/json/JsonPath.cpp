/*
 * Spells out a path by recursion: the parent's text first, then this step.
 */
#include "json/JsonPath.h"

namespace PeerJson {

QString Path::toString() const
{
    if (!m_parent)
        return QString();
    QString text = m_parent->toString();
    if (m_index >= 0)
        return text + u'[' + QString::number(m_index) + u']';
    const QString key = QString::fromUtf8(m_key.data(), qsizetype(m_key.size()));
    // A key at the root gets no leading dot.
    return text.isEmpty() ? key : text + u'.' + key;
}

} // namespace PeerJson
