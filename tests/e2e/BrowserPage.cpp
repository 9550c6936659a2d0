#include "e2e/BrowserPage.h"

#include "Platform/Linux/RealDesktop.h"
#include "e2e/DesktopWindows.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

constexpr int stopMilliseconds = 10000;

const QByteArray firefoxPreferences = R"(user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.enabled", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("accessibility.force_disabled", 0);
)";

// The text area's text from a title the page wrote (Firefox adds its name after it); none from any
// other title.
std::optional<QString> textIn(const QString& title) {
    const QJsonDocument document =
        QJsonDocument::fromJson(title.left(title.lastIndexOf(u']') + 1).toUtf8());
    if (!document.isArray() || document.array().size() != 1 || !document.array()[0].isString())
        return std::nullopt;
    return document.array()[0].toString();
}

} // namespace

BrowserPage::BrowserPage(const QString& before, const QString& selected, const QString& after,
                         Browser browser)
    : initialText(before + selected + after) {
    QUrl page =
        QUrl::fromLocalFile(qEnvironmentVariable("QUILLET_E2E") + QStringLiteral("/textarea.html"));
    QStringList parts;
    for (const auto& [name, part] :
         {std::pair{"before", before}, std::pair{"selected", selected}, std::pair{"after", after}})
        parts << QString::fromLatin1(name) + u'=' +
                     QString::fromLatin1(QUrl::toPercentEncoding(part));
    page.setQuery(parts.join(u'&'));
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString offline = qEnvironmentVariable("QUILLET_E2E") + QStringLiteral("/offline");
    if (browser == Browser::firefox) {
        // Nothing to ask or show at start, and nothing to reach for.
        QFile preferences(profile.filePath(QStringLiteral("user.js")));
        preferences.open(QIODevice::WriteOnly);
        preferences.write(firefoxPreferences);
        preferences.close();
        process.start(offline, {QStringLiteral("firefox-esr"), QStringLiteral("--no-remote"),
                                QStringLiteral("--new-instance"), QStringLiteral("--profile"),
                                profile.path(), QStringLiteral("--kiosk"),
                                page.toString(QUrl::FullyEncoded)});
        return;
    }
    process.start(
        offline,
        {QStringLiteral("chromium"), QStringLiteral("--user-data-dir=") + profile.path(),
         // It runs as root in its namespace, where Chromium's sandbox refuses to start.
         QStringLiteral("--no-sandbox"),
         // Nothing to ask at start, and no keyring, GPU, extension or update to reach for.
         QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
         QStringLiteral("--password-store=basic"), QStringLiteral("--disable-gpu"),
         QStringLiteral("--disable-extensions"), QStringLiteral("--disable-component-update"),
         QStringLiteral("--disable-sync"), QStringLiteral("--disable-background-networking"),
         QStringLiteral("--ozone-platform=x11"),
         // Only fatal errors: the missing system bus and the rest would fill a failure's message.
         QStringLiteral("--log-level=3"),
         // A window of the page alone, with neither tabs nor address bar to take the keyboard.
         QStringLiteral("--app=") + page.toString(QUrl::FullyEncoded)});
}

BrowserPage::~BrowserPage() {
    process.terminate();
    if (!process.waitForFinished(stopMilliseconds)) {
        process.kill();
        process.waitForFinished();
    }
}

bool BrowserPage::waitUntilShown() {
    return RealDesktop::waitFor([this] {
               if (process.state() == QProcess::NotRunning)
                   return true;
               const auto window = DesktopWindows::activeWindowOf(process.processId());
               return window && textIn(window->title) == initialText;
           }) &&
           process.state() != QProcess::NotRunning;
}

std::optional<QString> BrowserPage::text() const {
    const auto window = DesktopWindows::windowOfType(process.processId(), QStringLiteral("NORMAL"));
    return window ? textIn(window->title) : std::nullopt;
}

bool BrowserPage::waitForText(const QString& expected) {
    return RealDesktop::waitFor([&] { return text() == expected; });
}

std::string BrowserPage::output() {
    return process.readAll().toStdString();
}
