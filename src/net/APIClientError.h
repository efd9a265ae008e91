#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The failures the client itself detects on the way to the backend.
class APIClientError
{
public:
    enum class Kind {
        serverStatus,
        invalidBaseURL,
        unsupportedScheme,
        invalidResponse,
        responseTooLarge,
        headersTooLarge
    };

    // `retryAt`: when a busy (429) or unavailable (503) backend asked to be tried again.
    static APIClientError serverStatus(qint64 statusCode, std::optional<QDateTime> retryAt = std::nullopt)
    {
        APIClientError error(Kind::serverStatus, statusCode);
        error.m_retryAt = std::move(retryAt);
        return error;
    }
    // An address without a host: never sent.
    static APIClientError invalidBaseURL() { return APIClientError(Kind::invalidBaseURL, 0); }
    // An address with no scheme, or one other than http and https: never sent.
    static APIClientError unsupportedScheme() { return APIClientError(Kind::unsupportedScheme, 0); }
    static APIClientError invalidResponse() { return APIClientError(Kind::invalidResponse, 0); }
    // The body announced or sent more than `limit` bytes.
    static APIClientError responseTooLarge(qint64 limit) { return APIClientError(Kind::responseTooLarge, limit); }
    // The answer's headers were more than the HTTP client reads.
    static APIClientError headersTooLarge() { return APIClientError(Kind::headersTooLarge, 0); }

    Kind kind() const { return m_kind; }
    // The status of a serverStatus failure, 0 for the others.
    qint64 statusCode() const { return m_kind == Kind::serverStatus ? m_number : 0; }
    const std::optional<QDateTime> &retryAt() const { return m_retryAt; }

    // The message a user reads in Settings.
    QString errorDescription() const;

    friend bool operator==(const APIClientError &, const APIClientError &) = default;

private:
    APIClientError(Kind kind, qint64 number)
        : m_kind(kind)
        , m_number(number)
    {
    }

    Kind m_kind;
    qint64 m_number; // the status, or the size limit
    std::optional<QDateTime> m_retryAt;
};
