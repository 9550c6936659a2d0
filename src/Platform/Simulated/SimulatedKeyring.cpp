/*
 * Reads or changes the in-memory hash at once, then posts the answer to the queue.
 */
#include "Platform/Simulated/SimulatedKeyring.h"

#include "Platform/MainQueue.h"

void SimulatedKeyring::read(const QString& name,
                            std::function<void(std::optional<QString>)> answer) {
    std::optional<QString> secret;
    if (isRunning && stored.contains(name))
        secret = stored.value(name);
    queue.post([answer = std::move(answer), secret] { answer(secret); });
}

void SimulatedKeyring::write(const QString& name, const QString& secret,
                             std::function<void(bool)> answer) {
    if (isRunning) {
        // An empty secret deletes the entry, so a later read answers none, not an empty string.
        if (secret.isEmpty())
            stored.remove(name);
        else
            stored.insert(name, secret);
    }
    // The running state is captured now, so a later setRunning does not alter this answer.
    queue.post([answer = std::move(answer), kept = isRunning] { answer(kept); });
}
