#include "Updates/UpdateDialogs.h"

#include "Platform/Alerts.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"

namespace {

using UpdateChecker::Result;

Alert alertFor(const Result& result) {
    switch (result.kind) {
    case Result::Kind::upToDate:
        return {QStringLiteral(u"You\u2019re up to date"),
                QStringLiteral("Quillet %1 is the latest version.").arg(result.current),
                AlertStyle::informational,
                {QStringLiteral("OK")}};
    case Result::Kind::updateAvailable: {
        QString text = QStringLiteral("You have version %1. Version %2 is available.")
                           .arg(result.current, result.latest);
        // The notes go in as the manifest wrote them.
        if (result.notes && !result.notes->isEmpty())
            text += QStringLiteral("\n\n") + *result.notes;
        text += QStringLiteral("\n\nDownload it now?");
        return {QStringLiteral("A new version is available"),
                text,
                AlertStyle::informational,
                {QStringLiteral("Download"), QStringLiteral("Later")}};
    }
    case Result::Kind::failed:
        return {QStringLiteral(u"Couldn\u2019t check for updates"),
                result.message +
                    QStringLiteral("\n\nYou can always download the latest version from %1.")
                        .arg(UpdateChecker::websiteURL().host()),
                AlertStyle::warning,
                {QStringLiteral("Open Website"), QStringLiteral("Close")}};
    }
    Q_UNREACHABLE();
}

// What the first button of the result's alert opens; the other button only closes it.
QUrl addressFor(const Result& result) {
    switch (result.kind) {
    case Result::Kind::upToDate:
        return {};
    case Result::Kind::updateAvailable:
        return result.downloadURL;
    case Result::Kind::failed:
        return UpdateChecker::websiteURL();
    }
    Q_UNREACHABLE();
}

} // namespace

namespace UpdateDialogs {

void checkForUpdates() {
    checkForUpdates(
        [](UpdateChecker::Answer answer) { return UpdateChecker::check(std::move(answer)); });
}

void checkForUpdates(const std::function<UpdateChecker::Cancel(UpdateChecker::Answer)>& check) {
    const std::shared_ptr<ProgressAlert> progress = Platform::alerts().makeProgressAlert(
        QStringLiteral(u"Checking for updates\u2026"),
        QStringLiteral("Contacting %1.").arg(UpdateChecker::websiteURL().host()));
    // The answer comes through the main queue, which the progress alert keeps serving.
    const UpdateChecker::Cancel cancel = check([progress](const Result& result) {
        progress->close();
        presentUpdateResult(result);
    });
    progress->runModal();
    // Ended by the user, or by the answer, after which there is nothing left to stop.
    cancel();
}

void presentUpdateResult(const Result& result) {
    const int answer = Platform::alerts().runModal(alertFor(result));
    const QUrl address = addressFor(result);
    if (answer == Alerts::firstButton && !address.isEmpty())
        Platform::workspace().openURL(address);
}

} // namespace UpdateDialogs
