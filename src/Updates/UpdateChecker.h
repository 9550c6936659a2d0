#pragma once
// Whether a newer Quillet exists: reads the small JSON manifest on the update host and compares its
// version with the running one. Nothing is downloaded or installed; a newer version is only an
// address for the user to open.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

namespace UpdateChecker {

// Both addresses are settings of the build.
QUrl manifestURL();
QUrl websiteURL();
// The running version; "0" when the application has none.
QString currentVersion();

// Longest wait without any data from the update host.
inline constexpr std::chrono::milliseconds idleTimeout = std::chrono::seconds(15);
// A manifest is a few hundred bytes; a larger body is refused rather than read on.
inline constexpr qsizetype maximumManifestBytes = 64 * 1024;

// The JSON object served at the manifest address.
struct Manifest {
    QString version;
    QString url;                  // as written; parsed only once the manifest has decoded
    std::optional<QString> notes; // absent or null means none

    bool operator==(const Manifest&) const = default;
};

// The manifest in `body`, or a description of what is wrong with it that names the key at fault.
// Depends on nothing but the bytes.
std::variant<Manifest, QString> decodeManifest(QByteArrayView body);

struct Result {
    enum class Kind { upToDate, updateAvailable, failed };

    static Result upToDate(QString current);
    static Result updateAvailable(QString latest, QString current, QUrl downloadURL,
                                  std::optional<QString> notes);
    static Result failed(QString message);

    Kind kind;
    QString current;              // upToDate and updateAvailable
    QString latest;               // updateAvailable
    QUrl downloadURL;             // updateAvailable
    std::optional<QString> notes; // updateAvailable
    QString message;              // failed

    bool operator==(const Result&) const = default;
};

using Answer = std::function<void(const Result&)>;

// Fetches the manifest afresh and answers once, on the main queue, never from inside the call.
// The exchange itself runs in the network layer's own thread.
void check(Answer answer, const QUrl& manifest = manifestURL(),
           std::chrono::milliseconds idle = idleTimeout);

// Whether version `a` is newer than version `b`, comparing their components in order with missing
// ones read as 0.
bool isNewer(const QString& a, const QString& b);

// A version's numbers: its parts between full stops (empty parts dropped), each read from its
// numeric characters alone; a part with none, with digits other than ASCII ones or beyond the
// signed 64-bit range reads as 0.
QList<qint64> components(const QString& version);

} // namespace UpdateChecker
