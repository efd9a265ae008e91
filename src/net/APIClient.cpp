#include "net/APIClient.h"

#include "model/SnapshotJson.h"
#include "net/HttpExchange.h"
#include "net/ThreadPoolTask.h"

#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;

namespace {

// How each document type is read from a body; runs on the thread pool.
template<typename T>
struct Decoder;

template<>
struct Decoder<AppSnapshot>
{
    static PeerJson::ReadResult<AppSnapshot> decode(const QByteArray &body) { return SnapshotJson::read(body); }
};

} // namespace

APIClient::APIClient(QUrl baseURL, QNetworkAccessManager *session, std::chrono::milliseconds timeout,
                     qint64 maxBodySize)
    : m_baseURL(std::move(baseURL))
    , m_session(session)
    , m_timeout(timeout)
    , m_maxBodySize(maxBodySize)
{
}

QUrl APIClient::address(QStringView path) const
{
    QUrl url = m_baseURL;
    QString basePath = url.path(QUrl::FullyEncoded);
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    QStringView appended = path;
    while (appended.startsWith(u'/'))
        appended = appended.mid(1);
    url.setPath(basePath + u'/' + appended, QUrl::TolerantMode);
    return url;
}

QCoro::Task<Expected<AppSnapshot, FetchError>> APIClient::fetchSnapshot() const
{
    return request<AppSnapshot>(snapshotPath.toString());
}

QCoro::Task<Expected<QByteArray, FetchError>> APIClient::fetchSnapshotBody() const
{
    return fetchBody(snapshotPath.toString());
}

QCoro::Task<Expected<QByteArray, FetchError>> APIClient::fetchBody(QString path) const
{
    // Everything the exchange needs is copied here: the client may be gone
    // before the answer arrives.
    QNetworkRequest request(address(path));
    request.setTransferTimeout(int(m_timeout.count()));
    request.setRawHeader("Accept", "application/json");
    const QPointer<QNetworkAccessManager> session = m_session;

    auto answer = co_await HttpExchange::get(session, std::move(request), m_maxBodySize);
    if (!answer)
        co_return std::move(answer).error();
    co_return std::move(answer.value().body);
}

template<typename T>
QCoro::Task<Expected<T, FetchError>> APIClient::request(QString path) const
{
    auto answer = co_await fetchBody(std::move(path));
    if (!answer)
        co_return std::move(answer).error();

    auto decoded = co_await onThreadPool([](const QByteArray &body) { return Decoder<T>::decode(body); },
                                         std::move(answer).value());
    if (!decoded)
        co_return FetchError(std::move(decoded).error());
    co_return std::move(decoded).value();
}
