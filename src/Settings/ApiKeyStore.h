#pragma once
// The API keys of OpenAI-compatible servers. Each is kept in the desktop's keyring under the
// address it was saved for, so it goes to that server alone, and never in the settings file or a
// log. Where no keyring runs, a saved key is kept for this session only.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class ApiKeyStore : public QObject {
public:
    // The application's one store, created on first use.
    static ApiKeyStore& shared();
    static QString noKeyringMessage();

    // The key saved for `baseURL`, empty when there is none; answers later, on the main thread.
    void read(const QString& baseURL, std::function<void(QString)> answer);
    // Saves `key` for `baseURL` (an empty key removes it): for this session at once, then in the
    // keyring. Answers whether the keyring kept it. Writes for one address go out one at a time,
    // so the last key saved is the one the keyring keeps.
    void save(const QString& baseURL, const QString& key, std::function<void(bool)> answer);

private:
    struct Write {
        QString key;
        std::function<void(bool)> answer;
    };
    void startWrite(const QString& baseURL, Write write);

    // The keys saved in this run, by address.
    QHash<QString, QString> session;
    // The address whose write is out, and the newest write waiting behind it.
    QHash<QString, bool> writing;
    QHash<QString, Write> waiting;
};
