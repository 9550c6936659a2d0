/*
 * Runs the keyring script as a child process: the constructor blocks until its first output, which
 * must be the line "ready", and the destructor asks it to terminate, killing it on timeout.
 */
#include "support/PrivateKeyring.h"

namespace {
// Only a broken desktop takes this long.
constexpr int patienceMs = 20000;
} // namespace

PrivateKeyring::PrivateKeyring() {
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(qEnvironmentVariable("QUILLET_TEST_DESKTOP") + QStringLiteral("/private-keyring"),
                 {});
    ready = script.waitForReadyRead(patienceMs) && script.readLine().trimmed() == "ready";
}

PrivateKeyring::~PrivateKeyring() {
    script.terminate();
    if (!script.waitForFinished(patienceMs))
        script.kill();
}
