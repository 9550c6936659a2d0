#pragma once
// Whether a newer Quillet exists: reads the small JSON manifest on the update host and compares its
// version with the running one. Nothing is downloaded or installed; a newer version is only an
// address for the user to open.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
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
// Longest time a whole check may take: a host that trickles a byte now and then stays inside the
// idle timeout for ever.
inline constexpr std::chrono::milliseconds deadline = std::chrono::seconds(30);
// A manifest is a few hundred bytes; a larger body is refused rather than read on, and no more
// than this is ever buffered.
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
// Stops a check: its request is aborted and it never answers. Does nothing once it has answered.
using Cancel = std::function<void()>;

struct Limits {
    std::chrono::milliseconds idle = idleTimeout;
    std::chrono::milliseconds whole = deadline;
};

// Fetches the manifest afresh and answers once, on the main queue, never from inside the call.
// The exchange itself runs in the network layer's own thread.
Cancel check(Answer answer, const QUrl& manifest = manifestURL(), Limits limits = {});

// Whether version `a` is newer than version `b`, comparing their components in order with missing
// ones read as 0.
bool isNewer(const QString& a, const QString& b);

// A version's numbers as decimal digit strings without leading zeros, so that a number of any
// length compares by its value (0 is the empty string): its parts between full stops (empty parts
// dropped), each read from its numeric characters alone; a part with none, or with digits other
// than ASCII ones, reads as 0.
QStringList components(const QString& version);

} // namespace UpdateChecker
