#pragma once
// The desktop's store of secrets, kept encrypted by the desktop and never in a file of ours (on
// Linux the Secret Service). Every answer comes later, on the main thread.

#include <QString>

#include <functional>
#include <optional>

class Keyring {
public:
    virtual ~Keyring() = default;

    // The secret stored under `name`; nothing when there is none or no keyring answers.
    virtual void read(const QString& name, std::function<void(std::optional<QString>)> answer) = 0;
    // Stores the secret under `name`, or removes it when `secret` is empty; answers whether a
    // keyring kept the change.
    virtual void write(const QString& name, const QString& secret,
                       std::function<void(bool)> answer) = 0;
};
