#include "Text/Permissions.h"

#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QStringList>
#include <QUrl>

namespace Permissions {
namespace {

// Asks the desktop to open each of `urls` in turn, up to the first it opens.
void openFirst(const QStringList& urls) {
    for (const QString& text : urls) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && Platform::workspace().openURL(url))
            return;
    }
}

} // namespace

void openAccessibilitySettings() {
    openFirst({QStringLiteral(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility")});
}

void openAppleIntelligenceSettings() {
    // Nothing to tell the user when none opens.
    openFirst({
        QStringLiteral("x-apple.systempreferences:com.apple.Siri-Settings.extension"),
        QStringLiteral("x-apple.systempreferences:com.apple.preference.speech"),
        QStringLiteral("x-apple.systempreferences:"),
    });
}

} // namespace Permissions
