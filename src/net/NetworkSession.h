#pragma once

class QNetworkAccessManager;

namespace NetworkSession {

// The process-wide HTTP session, with Qt's default settings. Created on first
// use on the main thread and kept until the application object goes away.
QNetworkAccessManager *shared();

} // namespace NetworkSession
