/*
 * Opens URLs, sending those with the macOS settings scheme to the Linux desktop's own settings
 * program and the rest to Qt's desktop services. openAny() chooses by scheme, and open() accepts
 * just the accessibility pane.
 */
#include "Platform/Linux/DesktopSettings.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace DesktopSettings {
namespace {

struct SettingsProgram {
    QString desktop; // as XDG_CURRENT_DESKTOP names it
    QString program;
    QStringList arguments;
};

bool namesAccessibilityPane(const QUrl& url) {
    return url.path() == QLatin1String("com.apple.preference.security") &&
           url.query() == QLatin1String("Privacy_Accessibility");
}

} // namespace

bool isSettingsURL(const QUrl& url) {
    return url.scheme() == QLatin1String("x-apple.systempreferences");
}

bool open(const QUrl& url) {
    if (!namesAccessibilityPane(url))
        return false;
    static const std::vector<SettingsProgram> programs = {
        {QStringLiteral("GNOME"),
         QStringLiteral("gnome-control-center"),
         {QStringLiteral("universal-access")}},
        {QStringLiteral("KDE"), QStringLiteral("systemsettings"), {QStringLiteral("kcm_access")}},
        {QStringLiteral("XFCE"), QStringLiteral("xfce4-accessibility-settings"), {}},
    };
    // XDG_CURRENT_DESKTOP is a colon-separated list, such as "ubuntu:GNOME".
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper().split(u':', Qt::SkipEmptyParts);
    // Table order decides, not the order in the variable: "ubuntu:GNOME" becomes UBUNTU and GNOME,
    // and the GNOME row matches. The first match settles the result, even when its program is not
    // installed.
    for (const SettingsProgram& settings : programs) {
        if (!desktops.contains(settings.desktop))
            continue;
        const QString path = QStandardPaths::findExecutable(settings.program);
        // True means the program was started, not that its pane has appeared.
        return !path.isEmpty() && QProcess::startDetached(path, settings.arguments);
    }
    return false;
}

bool openAny(const QUrl& url) {
    return isSettingsURL(url) ? open(url) : QDesktopServices::openUrl(url);
}

} // namespace DesktopSettings
