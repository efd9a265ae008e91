#pragma once

class QNetworkAccessManager;

namespace NetworkSession {

// The process-wide HTTP session, with Qt's default settings. Made on first
// use, on a thread of its own: bodies arrive and are collected there, and
// callers elsewhere hear only of progress and outcomes (HttpExchange::get).
// Kept until the application object goes away.
QNetworkAccessManager *shared();

} // namespace NetworkSession
