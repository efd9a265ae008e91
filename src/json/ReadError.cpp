/*
 * Puts the place before the problem, or gives the problem alone.
 */
#include "json/ReadError.h"

using namespace Qt::StringLiterals;

namespace PeerJson {

QString ReadError::message() const
{
    return place.isEmpty() ? problem : place + u": "_s + problem;
}

} // namespace PeerJson
