#include "Updates/UpdateChecker.h"

#include "Core/Error.h"
#include "Core/Graphemes.h"
#include "Engine/HttpClient.h"
#include "Engine/NetworkError.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace {

const QString unexpectedResponse =
    QStringLiteral("The update server returned an unexpected response.");
const QString malformed = QStringLiteral("The update information was malformed.");

// What is wrong with the value under a required string key; none when it is a string.
std::optional<QString> requiredStringProblem(const QJsonObject& object, QLatin1String key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return QStringLiteral("The update information has no \"%1\".").arg(key);
    if (!value.isString())
        return QStringLiteral("The \"%1\" of the update information is not a string.").arg(key);
    return std::nullopt;
}

// Only a web address is offered for download: the desktop's opener would run or open anything
// else (a file, a script) locally.
std::optional<QUrl> downloadAddress(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme();
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return parsed;
}

UpdateChecker::Result resultOf(const UpdateChecker::Manifest& manifest, const QString& current) {
    const auto url = downloadAddress(manifest.url);
    if (!url)
        return UpdateChecker::Result::failed(malformed);
    if (UpdateChecker::isNewer(manifest.version, current))
        return UpdateChecker::Result::updateAvailable(manifest.version, current, *url,
                                                      manifest.notes);
    return UpdateChecker::Result::upToDate(current);
}

// Whether a grapheme cluster counts as a numeric character: its first code point has a numeric
// type (digits of every script, fractions, numerals).
bool isNumeric(QStringView cluster) {
    UChar32 first;
    qsizetype index = 0;
    U16_NEXT(cluster.utf16(), index, cluster.size(), first);
    return u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// A base-10 number of ASCII digits alone, without its leading zeros; anything else is 0.
QString decimalDigits(const QString& numerals) {
    for (const QChar digit : numerals) {
        if (digit < u'0' || digit > u'9')
            return {};
    }
    qsizetype firstSignificant = 0;
    while (firstSignificant < numerals.size() && numerals[firstSignificant] == u'0')
        ++firstSignificant;
    return numerals.sliced(firstSignificant);
}

// Whether the number written `a` is greater than the one written `b`, both without leading zeros.
bool isGreater(const QString& a, const QString& b) {
    return a.size() != b.size() ? a.size() > b.size() : a > b;
}

// One manifest request in flight, owning its reply; answers once, unless cancelled, and then goes.
class ManifestFetch final : public QObject {
public:
    ManifestFetch(QNetworkReply* reply, QString current, UpdateChecker::Answer answer)
        : reply(reply), current(std::move(current)), answer(std::move(answer)) {
        reply->setParent(this);
        // Bounded only once the head is in: Qt 6.4 loses a size set before its network thread has
        // started the request, and then buffers the whole body.
        connect(reply, &QNetworkReply::metaDataChanged, this,
                [this] { this->reply->setReadBufferSize(UpdateChecker::maximumManifestBytes); });
        connect(reply, &QNetworkReply::readyRead, this, &ManifestFetch::readBody);
        connect(reply, &QNetworkReply::finished, this, [this] {
            // A reply that failed is closed, and its body does not matter.
            if (this->reply->error() == QNetworkReply::NoError)
                readBody();
            settle(outcome());
        });
    }

    // Ends the check without an answer; the request goes with this object.
    void cancel() {
        answer = nullptr;
        if (stop())
            deleteLater();
    }

    void expire() { settle(failedWith(*NetworkError::timeout(reply->url()))); }

private:
    // Reads at most one byte beyond the limit, which is enough for the decoder to refuse the body;
    // the request is closed at once then.
    void readBody() {
        body += this->reply->read(UpdateChecker::maximumManifestBytes + 1 - body.size());
        if (body.size() > UpdateChecker::maximumManifestBytes)
            settle(outcome());
    }

    void settle(const UpdateChecker::Result& result) {
        if (!stop())
            return;
        Platform::mainQueue().post([self = QPointer(this), result] {
            if (self && self->answer)
                self->answer(result);
            if (self)
                self->deleteLater();
        });
    }

    // Stops the exchange without aborting it from inside the reply's own signals, which makes the
    // network layer report a second error: the reply is deleted later, which closes its
    // connection. False when it had already stopped.
    bool stop() {
        if (settled)
            return false;
        settled = true;
        disconnect(reply, nullptr, this, nullptr);
        reply->deleteLater();
        return true;
    }

    UpdateChecker::Result outcome() const {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool transportFailed = reply->error() != QNetworkReply::NoError;
        if (!status.isValid())
            return transportFailed ? failedWith(*NetworkError::fromReply(*reply))
                                   : UpdateChecker::Result::failed(unexpectedResponse);
        if (status.toInt() < 200 || status.toInt() > 299)
            return UpdateChecker::Result::failed(unexpectedResponse);
        if (transportFailed)
            return failedWith(*NetworkError::fromReply(*reply));
        const auto decoded = UpdateChecker::decodeManifest(body);
        if (const auto* problem = std::get_if<QString>(&decoded))
            return UpdateChecker::Result::failed(*problem);
        return resultOf(std::get<UpdateChecker::Manifest>(decoded), current);
    }

    static UpdateChecker::Result failedWith(const Error& error) {
        return UpdateChecker::Result::failed(
            userFacingMessage(error).value_or(error.description()));
    }

    QNetworkReply* const reply;
    const QString current;
    UpdateChecker::Answer answer;
    QByteArray body;
    bool settled = false;
};

} // namespace

namespace UpdateChecker {

QUrl manifestURL() {
    return QUrl(QStringLiteral(QUILLET_MANIFEST_URL));
}

QUrl websiteURL() {
    return QUrl(QStringLiteral(QUILLET_WEBSITE_URL));
}

QString currentVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

std::variant<Manifest, QString> decodeManifest(QByteArrayView body) {
    if (body.size() > maximumManifestBytes)
        return QStringLiteral("The update information is larger than %1 KiB.")
            .arg(maximumManifestBytes / 1024);
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(body.data(), body.size()), &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("The update information is not valid JSON (%1 near byte %2).")
            .arg(error.errorString())
            .arg(error.offset);
    if (!document.isObject())
        return QStringLiteral("The update information is not a JSON object.");
    const QJsonObject object = document.object();

    for (const QLatin1String key : {QLatin1String("version"), QLatin1String("url")}) {
        if (auto problem = requiredStringProblem(object, key))
            return *problem;
    }
    Manifest manifest{object.value(QLatin1String("version")).toString(),
                      object.value(QLatin1String("url")).toString(), std::nullopt};
    const QJsonValue notes = object.value(QLatin1String("notes"));
    if (notes.isString())
        manifest.notes = notes.toString();
    else if (!notes.isUndefined() && !notes.isNull())
        return QStringLiteral("The \"notes\" of the update information is not a string.");
    return manifest;
}

Result Result::upToDate(QString current) {
    return {Kind::upToDate, std::move(current), {}, {}, std::nullopt, {}};
}

Result Result::updateAvailable(QString latest, QString current, QUrl downloadURL,
                               std::optional<QString> notes) {
    return {Kind::updateAvailable,  std::move(current), std::move(latest),
            std::move(downloadURL), std::move(notes),   {}};
}

Result Result::failed(QString message) {
    return {Kind::failed, {}, {}, {}, std::nullopt, std::move(message)};
}

Cancel check(Answer answer, const QUrl& manifest, Limits limits) {
    QNetworkRequest request(manifest);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(limits.idle.count()));
    const QPointer fetch =
        new ManifestFetch(HttpClient::shared().get(request), currentVersion(), std::move(answer));
    Platform::mainQueue().postAfter(std::chrono::duration<double>(limits.whole).count(), [fetch] {
        if (fetch)
            fetch->expire();
    });
    return [fetch] {
        if (fetch)
            fetch->cancel();
    };
}

bool isNewer(const QString& a, const QString& b) {
    const QStringList left = components(a);
    const QStringList right = components(b);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const QString x = left.value(i);
        const QString y = right.value(i);
        if (x != y)
            return isGreater(x, y);
    }
    return false;
}

QStringList components(const QString& version) {
    QStringList numbers;
    QString numerals;
    bool inPart = false;
    const auto endPart = [&] {
        if (inPart)
            numbers.append(decimalDigits(numerals));
        numerals.clear();
        inPart = false;
    };
    // Clusters, not code points: a full stop or a digit carrying a combining mark is neither.
    Graphemes::forEach(version, [&](QStringView cluster) {
        if (cluster == u'.')
            return endPart();
        inPart = true;
        if (isNumeric(cluster))
            numerals += cluster;
    });
    endPart();
    return numbers;
}

} // namespace UpdateChecker
