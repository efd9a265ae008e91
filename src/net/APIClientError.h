#pragma once

#include <QString>

// The failures the client itself detects on the way to the backend.
class APIClientError
{
public:
    enum class Kind { serverStatus, invalidBaseURL, invalidResponse };

    static APIClientError serverStatus(qint64 statusCode) { return APIClientError(Kind::serverStatus, statusCode); }
    static APIClientError invalidBaseURL() { return APIClientError(Kind::invalidBaseURL, 0); }
    static APIClientError invalidResponse() { return APIClientError(Kind::invalidResponse, 0); }

    Kind kind() const { return m_kind; }
    qint64 statusCode() const { return m_statusCode; }

    // The message a user reads in Settings.
    QString errorDescription() const;

    friend bool operator==(const APIClientError &, const APIClientError &) = default;

private:
    APIClientError(Kind kind, qint64 statusCode)
        : m_kind(kind)
        , m_statusCode(statusCode)
    {
    }

    Kind m_kind;
    qint64 m_statusCode;
};
