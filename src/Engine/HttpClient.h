#pragma once
// The application's one HTTP client, in its default configuration: every exchange runs through it
// on the main thread's event loop.

#include <QNetworkAccessManager>

namespace HttpClient {

QNetworkAccessManager& shared();

} // namespace HttpClient
