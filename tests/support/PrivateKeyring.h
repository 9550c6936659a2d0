#pragma once
// A Secret Service of its own on the private desktop's session bus, unlocked, for the life of the
// object (tests/desktop/private-keyring).

#include <QProcess>

class PrivateKeyring {
public:
    PrivateKeyring();
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // True once the service answers on the bus.
    bool isReady() const { return ready; }

private:
    QProcess script;
    bool ready = false;
};
