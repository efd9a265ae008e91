#include "Refusal.h"

using namespace Qt::StringLiterals;

Refusal Refusal::explain(const QByteArray &bytes, const PeerJson::ReadError &error)
{
    Refusal refusal{error.message(), error.place, std::nullopt};
    // A record that breaks a rule is placed by its path already; a document
    // the reader could not parse is placed by the slower pass. Whatever that
    // pass does not find (an object expected at the top level) keeps the
    // reader's own words.
    if (error.place.isEmpty()) {
        refusal.syntax = SyntaxLocator::locate(bytes);
        if (refusal.syntax)
            refusal.message = refusal.syntax->message();
    }
    return refusal;
}

void Refusal::addTo(QJsonObject &json) const
{
    json[u"message"_s] = message;
    if (syntax) {
        json[u"line"_s] = double(syntax->line);
        json[u"column"_s] = double(syntax->column);
        json[u"offset"_s] = double(syntax->offset);
    } else if (!path.isEmpty()) {
        json[u"path"_s] = path;
    }
}
