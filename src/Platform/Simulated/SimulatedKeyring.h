#pragma once
// A keyring held in memory, answering through the main queue it is given. A test can take it
// away, as on a desktop where no keyring runs: reads then find nothing and writes keep nothing.

#include "Platform/Keyring.h"

#include <QHash>

class MainQueue;

class SimulatedKeyring final : public Keyring {
public:
    explicit SimulatedKeyring(MainQueue& queue) : queue(queue) {}

    void read(const QString& name, std::function<void(std::optional<QString>)> answer) override;
    void write(const QString& name, const QString& secret,
               std::function<void(bool)> answer) override;

    // Control: whether a keyring runs, and what it holds.
    void setRunning(bool running) { isRunning = running; }
    const QHash<QString, QString>& secrets() const { return stored; }

private:
    MainQueue& queue;
    bool isRunning = true;
    QHash<QString, QString> stored;
};
