/*
 * Loads a snapshot from a backend with the client, reader and messages the app uses, then reports
 * on it. The address becomes a client, the client fetches the body, the reader decodes it, and
 * only a decoded snapshot goes on to the section count and the second, conditional request. A
 * failure at one of the first three stages leaves through a single offline report. Passwords in
 * addresses are masked before printing.
 */
#include "Commands.h"
#include "Console.h"
#include "Refusal.h"
#include "Revalidation.h"
#include "SectionCoverage.h"

#include "json/SnapshotJson.h"

#include "net/NetworkSession.h"
#include "state/AppViewModel.h"
#include "stores/AddressSecret.h"
#include "stores/AppSettings.h"

#include <QJsonArray>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace Console;

namespace {

// A base address that already ends in the endpoint's path is the commonest
// slip: the client would ask for the path twice.
std::optional<QString> baseAddressHint(const QString &address)
{
    // Works on a trimmed copy of the address and drops trailing slashes, so "/a/b//" is compared
    // as "/a/b". If the endpoint were "/b", the suggested address would end in "/a". The match
    // ignores case, but what is cut is counted by the endpoint's length.
    QUrl url(address.trimmed());
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    const QString endpoint = APIClient::snapshotPath.toString();
    if (!path.endsWith(endpoint, Qt::CaseInsensitive))
        return std::nullopt;
    url.setPath(path.chopped(endpoint.size()));
    return u"the base address is the part before "_s + endpoint + u", which the client adds itself: try "_s
        + AddressSecret::masked(url.toString());
}

// Whether the failure happened after a request went out, so that the address
// it went to is worth naming.
bool wasSent(const FetchError &error)
{
    // Only an invalid base URL and an unsupported scheme are known to stop before sending. An
    // error of another type, or another kind of the client's own, counts as sent.
    const auto *own = std::get_if<APIClientError>(&error);
    return !own
        || (own->kind() != APIClientError::Kind::invalidBaseURL
            && own->kind() != APIClientError::Kind::unsupportedScheme);
}

} // namespace

int fetchCommand(const QStringList &args)
{
    const auto options = parseOptions(args);
    if (!options || options->positional.size() > 1)
        return usage();
    // Without an argument, the check uses the address saved in the app's settings, so it tests
    // what the app would load.
    const QString address = options->positional.isEmpty() ? AppSettings().baseURL() : options->positional[0];
    const std::optional<QString> hint = baseAddressHint(address);
    // An address is printed as Settings shows it: its password masked, in
    // every line and in the JSON. A message may quote the address too.
    const auto shown = [](const QString &text) { return QString::fromUtf8(AddressSecret::maskedIn(text.toUtf8())); };

    QJsonObject json;
    if (hint)
        json[u"hint"_s] = *hint;
    // The one way out for a failed load, in both output forms. It captures the JSON object by
    // reference, so keys added before the call, such as the hint, are kept.
    const auto offline = [&](const QString &message, const std::optional<QUrl> &asked) {
        if (options->json) {
            json[u"online"_s] = false;
            json[u"valid"_s] = false;
            json[u"message"_s] = shown(message);
            if (asked)
                json[u"address"_s] = AddressSecret::masked(asked->toString());
            // An empty list, so "warnings" is present for a failed load as well as a successful
            // one.
            json[u"warnings"_s] = QJsonArray();
            printJson(json);
        } else {
            out() << "offline: " << shown(message) << "\n";
            if (asked)
                out() << "address: " << AddressSecret::masked(asked->toString()) << "\n";
            if (hint)
                out() << "hint: " << *hint << "\n";
        }
        return exitNo;
    };

    const auto client = deriveClient(address, NetworkSession::shared());
    if (!client)
        return offline(APIClientError::invalidBaseURL().errorDescription(), std::nullopt);
    const QUrl asked = client->snapshotAddress();
    // Runs an event loop until the coroutine finishes, which lets this plain function wait for the
    // network reply.
    const auto answer = QCoro::waitFor(client->fetchSnapshotBody());
    if (!answer)
        return offline(errorMessage(answer.error()), wasSent(answer.error()) ? std::optional(asked) : std::nullopt);
    const QByteArray &body = answer.value().body;
    const auto result = SnapshotJson::read(body);
    if (!result) {
        // The app's message, with the place the app does not look for.
        const Refusal refusal = Refusal::explain(body, result.error());
        // Adds the place of the fault first; the call below then replaces "message" with the app's
        // wording and leaves "path", or "line", "column" and "offset", as they are.
        refusal.addTo(json);
        return offline(errorMessage(PeerJson::ReadError{QString(), refusal.message}), asked);
    }

    const SectionCoverage coverage = SectionCoverage::of(result.value());
    // Needs the whole first answer, not just its body, because the second request is built from
    // its validators.
    const Revalidation revalidation = Revalidation::probe(*client, answer.value());
    if (options->json) {
        json[u"online"_s] = true;
        json[u"valid"_s] = true;
        json[u"address"_s] = AddressSecret::masked(asked.toString());
        coverage.addTo(json);
        revalidation.addTo(json);
        printJson(json);
    } else {
        out() << "online\n";
        out() << "metrics: " << coverage.metrics << "\n";
        for (const auto &[name, count] : coverage.sections)
            out() << name << ": " << count << "\n";
        if (coverage.inNoSection > 0)
            out() << "in no section: " << coverage.inNoSection << "\n";
        revalidation.print(out());
        coverage.printWarnings(out());
        if (hint)
            out() << "hint: " << *hint << "\n";
    }
    // Only entries in no section count for --strict. Missing validators, a failed second request
    // and the address hint are reported but leave the exit code at 0.
    return options->strict && coverage.inNoSection > 0 ? exitNo : exitOk;
}
