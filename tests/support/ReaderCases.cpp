/*
 * Turns the entries of one kind in a JSON file into the bytes to feed the reader and the outcome
 * to expect. An entry gives its bytes as a JSON document, as base64 or as text, tried in that
 * order, and a refusal message takes precedence over an expected value.
 */
#include "ReaderCases.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

QList<ReaderCase> readerCases(const QString &kind)
{
    QFile file(QString::fromUtf8(READER_CASES_FILE));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s: %s", READER_CASES_FILE, qPrintable(file.errorString()));
    QJsonParseError error;
    const QJsonDocument cases = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonArray list = cases.object()[kind].toArray();
    // A file that does not parse gives an empty list too, so this check must come before the loop;
    // an unknown kind ends here as well.
    if (error.error != QJsonParseError::NoError || list.isEmpty())
        qFatal("%s holds no %s cases: %s", READER_CASES_FILE, qPrintable(kind), qPrintable(error.errorString()));

    QList<ReaderCase> result;
    for (const QJsonValue &entry : list) {
        const QJsonObject object = entry.toObject();
        ReaderCase one;
        one.name = object[u"name"_s].toString();
        // Written with sorted keys and no blanks, as the schema test writes it.
        if (object.contains(u"document"_s)) {
            const QJsonValue document = object[u"document"_s];
            one.bytes = document.isArray() ? QJsonDocument(document.toArray()).toJson(QJsonDocument::Compact)
                                           : QJsonDocument(document.toObject()).toJson(QJsonDocument::Compact);
        } else if (object.contains(u"base64"_s)) {
            // Base64 lets a case hold bytes that are not valid UTF-8.
            one.bytes = QByteArray::fromBase64(object[u"base64"_s].toString().toLatin1());
        } else {
            one.bytes = object[u"text"_s].toString().toUtf8();
        }
        if (object.contains(u"refused"_s))
            one.refused = object[u"refused"_s].toString();
        else
            one.expected = object.contains(u"read"_s) ? object[u"read"_s] : object[u"update"_s];
        result.append(one);
    }
    return result;
}
