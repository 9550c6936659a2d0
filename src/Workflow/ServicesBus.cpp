/*
 * Puts one process on the session bus and routes its calls to the two handlers given at
 * construction. Text is checked for length before its handler runs, and either refusal returns as
 * a D-Bus error; selection calls report no result.
 */
#include "Workflow/ServicesBus.h"

#include "Workflow/PolishAlerts.h"
#include "Workflow/TextLimit.h"

#include <QDBusConnectionInterface>

ServicesBus::ServicesBus(Handler handler, SelectionHandler selectionHandler)
    : handler(std::move(handler)), selectionHandler(std::move(selectionHandler)) {}

ServicesBus::~ServicesBus() {
    // Set only by a successful claim; the name goes before the object, so it never points at a
    // missing entry.
    if (claimed) {
        claimed->unregisterService(serviceName);
        claimed->unregisterObject(objectPath);
    }
}

ServicesBus::Claim ServicesBus::claim(QDBusConnection connection) {
    if (!connection.isConnected())
        return Claim::noBus;
    // The entry comes first: a call that started this process is delivered the moment the name is
    // taken.
    if (!connection.registerObject(objectPath, this, QDBusConnection::ExportAllSlots))
        return Claim::noBus;
    if (!connection.registerService(serviceName)) {
        connection.unregisterObject(objectPath);
        // Registration can also fail with no holder, so the bus is asked which case this is.
        const bool heldElsewhere = connection.interface()->isServiceRegistered(serviceName);
        return heldElsewhere ? Claim::alreadyRunning : Claim::noBus;
    }
    claimed = connection;
    return Claim::claimed;
}

void ServicesBus::polishText(const QString& text) {
    // Answered, never shown: a burst of calls must not stack up alerts.
    if (TextLimit::isTooLong(text)) {
        sendErrorReply(textTooLongError, PolishAlerts::textTooLongMessage());
        return;
    }
    // No error leaves Qt to send the ordinary empty reply.
    if (const std::optional<QString> error = handler(text))
        sendErrorReply(noTextError, *error);
}

void ServicesBus::polishSelection() {
    selectionHandler(SelectionFlow::preview);
}

void ServicesBus::polishSelectionNow() {
    selectionHandler(SelectionFlow::replaceNow);
}

#include "moc_ServicesBus.cpp"
