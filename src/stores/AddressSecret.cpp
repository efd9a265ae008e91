#include "stores/AddressSecret.h"

#include <QByteArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct UserInfo
{
    qsizetype start = -1; // of the user name; -1 when there is no user info
    qsizetype colon = -1; // between user and password; -1 when there is none
    qsizetype at = -1;    // the '@' that ends the user info (or the authority's end)
};

// The user info of "scheme://user:password@host…": the authority ends at the
// first '/', '?' or '#', and its user info at the last '@' inside it (an '@'
// in a password is allowed there by lenient parsers).
UserInfo userInfo(const QString &text)
{
    UserInfo info;
    const qsizetype scheme = text.indexOf(u"://"_s);
    if (scheme < 0)
        return info;
    const qsizetype start = scheme + 3;
    qsizetype end = text.size();
    for (const QChar c : {u'/', u'?', u'#'}) {
        const qsizetype at = text.indexOf(c, start);
        if (at >= 0)
            end = std::min(end, at);
    }
    const qsizetype at = text.lastIndexOf(u'@', end - 1);
    if (at < start) {
        // "user:pass" before its '@' is typed reads like a host and a port;
        // a port that is not a number can only be a password on its way.
        const qsizetype colon = text.indexOf(u':', start);
        if (start >= end || text.at(start) == u'[' || colon < 0 || colon >= end)
            return info;
        const QStringView port = QStringView(text).mid(colon + 1, end - colon - 1);
        if (std::all_of(port.begin(), port.end(), [](QChar c) { return c.isDigit() || c.isSpace(); }))
            return info;
        info.start = start;
        info.colon = colon;
        info.at = end;
        return info;
    }
    info.start = start;
    info.at = at;
    const qsizetype colon = text.indexOf(u':', start);
    if (colon >= 0 && colon < at)
        info.colon = colon;
    return info;
}

} // namespace

AddressSecret::Parts AddressSecret::split(const QString &text)
{
    const UserInfo info = userInfo(text);
    if (info.colon < 0 || info.colon + 1 == info.at)
        return {text, {}};
    return {text.left(info.colon) + text.mid(info.at), text.mid(info.colon + 1, info.at - info.colon - 1)};
}

bool AddressSecret::hasUser(const QString &text)
{
    const UserInfo info = userInfo(text);
    return info.at >= 0 && info.at < text.size() && text.at(info.at) == u'@';
}

bool AddressSecret::mayBeginPassword(const QString &text)
{
    const qsizetype scheme = text.indexOf(u"://"_s);
    if (scheme < 0)
        return false;
    const qsizetype start = scheme + 3;
    const QStringView authority = QStringView(text).mid(start);
    // Ended, or settled by an '@'; a host in brackets can't be a user.
    if (authority.isEmpty() || authority.front() == u'[')
        return false;
    for (const QChar c : authority) {
        if (c == u'/' || c == u'?' || c == u'#' || c == u'@')
            return false;
    }
    const qsizetype colon = authority.indexOf(u':');
    // What a password's start looks like when it is not a port is split off as one.
    return colon >= 0 && colon + 1 < authority.size() && userInfo(text).colon < 0;
}

QByteArray AddressSecret::maskedIn(QByteArray bytes)
{
    static const QByteArray mask = QString(8, QChar(0x2022)).toUtf8();
    const auto endsAuthority = [](char c) {
        return c == '/' || c == '?' || c == '#' || c == '"' || c == '\\' || c == ' ' || c == '\t' || c == '\r'
            || c == '\n' || c == '\0';
    };
    for (qsizetype scheme = bytes.indexOf("://"); scheme >= 0; scheme = bytes.indexOf("://", scheme + 3)) {
        const qsizetype start = scheme + 3;
        qsizetype end = start;
        while (end < bytes.size() && !endsAuthority(bytes.at(end)))
            ++end;
        const qsizetype at = bytes.lastIndexOf('@', end - 1);
        const qsizetype colon = bytes.indexOf(':', start);
        if (at < start || colon < 0 || colon >= at || colon + 1 == at)
            continue;
        bytes.replace(colon + 1, at - colon - 1, mask);
    }
    return bytes;
}

QString AddressSecret::masked(const QString &text)
{
    const UserInfo info = userInfo(text);
    if (info.colon < 0 || info.colon + 1 == info.at)
        return text;
    // A fixed length: the mask does not tell how long the password is.
    return text.left(info.colon + 1) + QString(8, QChar(0x2022)) + text.mid(info.at);
}
