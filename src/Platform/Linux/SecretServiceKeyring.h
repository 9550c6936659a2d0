#pragma once
// The keyring of the desktop session through the Secret Service (GNOME Keyring, KWallet and the
// like), by way of QtKeychain. Every secret is filed under the application's name.

#include "Platform/Keyring.h"

class SecretServiceKeyring final : public Keyring {
public:
    void read(const QString& name, std::function<void(std::optional<QString>)> answer) override;
    void write(const QString& name, const QString& secret,
               std::function<void(bool)> answer) override;
};
