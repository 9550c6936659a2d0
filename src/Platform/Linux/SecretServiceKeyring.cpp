/*
 * Reads, stores and removes secrets through asynchronous QtKeychain jobs. Each call sets up a job,
 * connects the callback and starts it, and the result arrives later through the job's finished
 * signal, so whatever a callback refers to must still be alive then.
 */
#include "Platform/Linux/SecretServiceKeyring.h"

#include <qt6keychain/keychain.h>

namespace {

const QString service = QStringLiteral("Quillet");

} // namespace

void SecretServiceKeyring::read(const QString& name,
                                std::function<void(std::optional<QString>)> answer) {
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(name);
    // Jobs delete themselves once they have finished.
    QObject::connect(job, &QKeychain::Job::finished,
                     [answer = std::move(answer)](QKeychain::Job* finished) {
                         // The signal passes the base type; this handler is connected to a read
                         // job alone, which makes the downcast valid.
                         const auto* reading = static_cast<QKeychain::ReadPasswordJob*>(finished);
                         // Every error gives nullopt, so a missing entry looks the same to the
                         // caller as a keyring that could not be read.
                         if (reading->error() == QKeychain::NoError)
                             answer(reading->textData());
                         else
                             answer(std::nullopt);
                     });
    job->start();
}

void SecretServiceKeyring::write(const QString& name, const QString& secret,
                                 std::function<void(bool)> answer) {
    QKeychain::Job* job = nullptr;
    // An empty secret means removal, so an empty string is not stored as a value.
    if (secret.isEmpty()) {
        auto* removing = new QKeychain::DeletePasswordJob(service);
        removing->setKey(name);
        job = removing;
    } else {
        auto* writing = new QKeychain::WritePasswordJob(service);
        writing->setKey(name);
        writing->setTextData(secret);
        job = writing;
    }
    // Copied into the handler as a flag, since the reference to the secret may no longer be valid
    // when the job finishes.
    const bool removing = secret.isEmpty();
    QObject::connect(job, &QKeychain::Job::finished,
                     [answer = std::move(answer), removing](QKeychain::Job* finished) {
                         // Nothing to remove is as good as removed.
                         answer(finished->error() == QKeychain::NoError ||
                                (removing && finished->error() == QKeychain::EntryNotFound));
                     });
    job->start();
}
