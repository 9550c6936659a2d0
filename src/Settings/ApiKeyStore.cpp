/*
 * Puts a table of this run's keys in front of the keyring, and sends the keyring writes for one
 * address in sequence. save() fills the table first, so a read() right after it gets the new key
 * even while the write is still out or when the keyring refuses it. The answer to one write starts
 * the one waiting behind it, while writes for different addresses do not hold each other up.
 */
#include "Settings/ApiKeyStore.h"

#include "Platform/Keyring.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <QPointer>

namespace {

// The keyring entry of a server's key names its address.
QString entryName(const QString& baseURL) {
    return QStringLiteral("API key for %1").arg(baseURL);
}

} // namespace

ApiKeyStore& ApiKeyStore::shared() {
    // Never destroyed: keys saved without a keyring last as long as the application does.
    static auto* store = new ApiKeyStore;
    return *store;
}

QString ApiKeyStore::noKeyringMessage() {
    return QStringLiteral("No keyring is running, so the API key cannot be saved.");
}

void ApiKeyStore::read(const QString& baseURL, std::function<void(QString)> answer) {
    if (session.contains(baseURL)) {
        // Posted rather than called, so the caller gets its answer only after read() has returned.
        Platform::mainQueue().post(
            [answer = std::move(answer), key = session.value(baseURL)] { answer(key); });
        return;
    }
    Platform::keyring().read(entryName(baseURL),
                             [answer = std::move(answer)](const std::optional<QString>& key) {
                                 answer(key.value_or(QString()));
                             });
}

void ApiKeyStore::save(const QString& baseURL, const QString& key,
                       std::function<void(bool)> answer) {
    session.insert(baseURL, key);
    // An address with no write out has no entry, and value() then gives false.
    if (writing.value(baseURL)) {
        // A write still waiting is overtaken, and its answer with it.
        waiting.insert(baseURL, Write{key, std::move(answer)});
        return;
    }
    startWrite(baseURL, Write{key, std::move(answer)});
}

void ApiKeyStore::startWrite(const QString& baseURL, Write write) {
    writing.insert(baseURL, true);
    Platform::keyring().write(
        entryName(baseURL), write.key,
        [self = QPointer(this), baseURL, answer = std::move(write.answer)](bool kept) {
            if (self) {
                // Cleared first, since startWrite() sets it again. Keys a, b and c saved in quick
                // succession write a and then c: b was replaced in `waiting`, and its answer is
                // never called.
                self->writing.remove(baseURL);
                if (self->waiting.contains(baseURL))
                    self->startWrite(baseURL, self->waiting.take(baseURL));
            }
            if (answer)
                answer(kept);
        });
}
