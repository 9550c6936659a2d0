/*
 * Offers global shortcuts through the desktop's portal, where the desktop decides which keys
 * trigger them. bind records the wanted shortcuts and creates a session if there is none; once
 * that exists, the desktop's list is fetched and bind runs again, proposing only what the list
 * lacks unless a new proposal was asked for. Responses and the ShortcutsChanged signal all lead to
 * take, which keeps `assigned` in step and reports changes to the handler. Key presses arrive as
 * Activated signals and are passed on by id, if they belong to this session and to a wanted
 * shortcut.
 */
#include "Platform/Wayland/PortalShortcuts.h"

#include "Core/KeyboardShortcut.h"
#include "Core/Log.h"
#include "Platform/Wayland/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QHash>

#include <algorithm>
#include <array>
#include <mutex>

// One shortcut as the portal passes it, a(sa{sv}): its id and its properties.
struct PortalShortcutEntry {
    QString id;
    // Towards the portal this holds "description" and, where the key can be named,
    // "preferred_trigger"; from the portal, "trigger_description" is read.
    QVariantMap properties;
};
Q_DECLARE_METATYPE(PortalShortcutEntry)

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcutEntry& entry) {
    // The structure makes the entry one (sa{sv}); without it the id and the map would be written
    // as two separate values. The reading operator below must take the fields in the same order.
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcutEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString shortcutsKey = QStringLiteral("shortcuts");
const QString entrySignature = QStringLiteral("a(sa{sv})");
const QString sessionToken = QStringLiteral("Quillet");

void registerTypes() {
    static std::once_flag registered;
    // QtDBus can only marshal the list inside a QVariant once both types are registered, so the
    // constructor does this before a call is made. Once per process is enough, however many
    // objects are made.
    std::call_once(registered, [] {
        qDBusRegisterMetaType<PortalShortcutEntry>();
        qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
    });
}

// The XKB names of the keys whose names are not the character they type.
const QHash<quint32, QString>& keysymNames() {
    static const QHash<quint32, QString> names{
        {49, QStringLiteral("space")},        {36, QStringLiteral("Return")},
        {48, QStringLiteral("Tab")},          {51, QStringLiteral("BackSpace")},
        {117, QStringLiteral("Delete")},      {53, QStringLiteral("Escape")},
        {114, QStringLiteral("Insert")},      {115, QStringLiteral("Home")},
        {119, QStringLiteral("End")},         {116, QStringLiteral("Page_Up")},
        {121, QStringLiteral("Page_Down")},   {123, QStringLiteral("Left")},
        {124, QStringLiteral("Right")},       {126, QStringLiteral("Up")},
        {125, QStringLiteral("Down")},        {27, QStringLiteral("minus")},
        {24, QStringLiteral("equal")},        {33, QStringLiteral("bracketleft")},
        {30, QStringLiteral("bracketright")}, {42, QStringLiteral("backslash")},
        {41, QStringLiteral("semicolon")},    {39, QStringLiteral("apostrophe")},
        {43, QStringLiteral("comma")},        {47, QStringLiteral("period")},
        {44, QStringLiteral("slash")},        {50, QStringLiteral("grave")},
    };
    return names;
}

QList<PortalShortcutEntry> entries(const std::vector<DesktopShortcuts::Shortcut>& shortcuts) {
    QList<PortalShortcutEntry> list;
    for (const DesktopShortcuts::Shortcut& shortcut : shortcuts) {
        QVariantMap properties{{QStringLiteral("description"), shortcut.description}};
        // A key with no portal name leaves the hint out; the shortcut itself is still proposed,
        // with its description alone.
        if (const auto trigger = PortalShortcuts::trigger(shortcut.keyCode, shortcut.modifiers))
            properties.insert(QStringLiteral("preferred_trigger"), *trigger);
        list << PortalShortcutEntry{shortcut.id, properties};
    }
    return list;
}

// For the log: an id "a" on "Ctrl+V" and an id "b" with an empty trigger read "a is Ctrl+V, b is
// unassigned".
QString describe(const std::vector<DesktopShortcuts::Assignment>& assignments) {
    QStringList parts;
    for (const DesktopShortcuts::Assignment& assignment : assignments)
        parts << QStringLiteral("%1 is %2")
                     .arg(assignment.id, assignment.trigger.isEmpty() ? QStringLiteral("unassigned")
                                                                      : assignment.trigger);
    return parts.isEmpty() ? QStringLiteral("none assigned") : parts.join(QStringLiteral(", "));
}

} // namespace

std::unique_ptr<PortalShortcuts> PortalShortcuts::connect(const QDBusConnection& bus) {
    if (!bus.isConnected())
        return nullptr;
    // Must come before the version question, since the portal takes the caller's identity from the
    // first call it sees. Without the registry, only the desktops in desktopsWithShortcuts are
    // accepted.
    const bool picksByDesktop = Portal::registerHost(bus, QString::fromLatin1(Log::subsystem));
    if (!picksByDesktop && !desktopHasItsOwnShortcuts())
        return nullptr;
    const uint version = Portal::version(bus, interface);
    if (version == 0)
        return nullptr;
    return std::make_unique<PortalShortcuts>(bus, version);
}

bool PortalShortcuts::desktopHasItsOwnShortcuts() {
    // The variable is a list split at colons: "ubuntu:GNOME" becomes UBUNTU and GNOME. Whole names
    // are compared, so the entries of desktopsWithShortcuts have to be in upper case to match. An
    // unset variable matches nothing.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper().split(u':', Qt::SkipEmptyParts);
    return std::any_of(
        desktopsWithShortcuts.begin(), desktopsWithShortcuts.end(),
        [&desktops](const char* desktop) { return desktops.contains(QLatin1String(desktop)); });
}

PortalShortcuts::PortalShortcuts(const QDBusConnection& bus, uint version)
    : bus(bus), version(version) {
    registerTypes();
    // Both signals come from the portal's one shared object, not from a path of the session, which
    // is why their slots compare the session handle.
    this->bus.connect(Portal::service, Portal::objectPath, interface, QStringLiteral("Activated"),
                      this, SLOT(activated(QDBusMessage)));
    this->bus.connect(Portal::service, Portal::objectPath, interface,
                      QStringLiteral("ShortcutsChanged"), this,
                      SLOT(shortcutsChanged(QDBusMessage)));
}

PortalShortcuts::~PortalShortcuts() = default;

void PortalShortcuts::setHandlers(Activated activated, Assigned assigned) {
    // Assignments already known are not replayed to a new handler, so the handlers need to be set
    // before bind to hear of the first ones.
    onActivated = std::move(activated);
    onAssigned = std::move(assigned);
}

std::optional<QString> PortalShortcuts::trigger(quint32 keyCode, quint32 modifiers) {
    // Keys in the table win over keyName. Those missing from both forms below give no trigger at
    // all, rather than a name the portal might not understand.
    QString key = keysymNames().value(keyCode);
    if (key.isEmpty()) {
        // Letters and digits are named by what they type, in lower case; F1 to F12 as they are.
        const QString name = KeyboardShortcut::keyName(keyCode);
        if (name.size() > 1 && name.startsWith(u'F'))
            key = name;
        else if (name.size() == 1 && name.at(0).isLetterOrNumber())
            key = name.toLower();
        else
            return std::nullopt;
    }
    static constexpr std::array<std::pair<quint32, const char*>, 4> words{{
        {KeyboardShortcut::cmdKey, "CTRL"},
        {KeyboardShortcut::optionKey, "ALT"},
        {KeyboardShortcut::shiftKey, "SHIFT"},
        {KeyboardShortcut::controlKey, "LOGO"},
    }};
    // The modifiers follow the order of the table, not of the bits: key code 49 with shiftKey and
    // cmdKey gives "CTRL+SHIFT+space". Without modifiers the key stands alone.
    QStringList parts;
    for (const auto& [bit, word] : words)
        if (modifiers & bit)
            parts << QString::fromLatin1(word);
    parts << key;
    return parts.join(u'+');
}

void PortalShortcuts::bind(const std::vector<Shortcut>& shortcuts, bool proposeAgain) {
    // Stored even while a session is being created, since the bind that follows the desktop's list
    // uses whatever is in `wanted` by then.
    wanted = shortcuts;
    if (!session) {
        // Kept until the session is there, and not undone by a later bind that passes false before
        // that.
        proposeOnceReady = proposeOnceReady || proposeAgain;
        if (!creating)
            createSession();
        return;
    }
    // Only ids are compared. With "a" assigned and "a" and "b" wanted, "b" is unknown and both are
    // sent; with just "a" wanted nothing is sent, even if its key has changed, unless
    // `proposeAgain` is set. A shortcut the desktop lists without a trigger counts as known.
    const bool unknown =
        std::any_of(wanted.begin(), wanted.end(), [this](const Shortcut& shortcut) {
            return std::none_of(
                assigned.begin(), assigned.end(),
                [&](const Assignment& assignment) { return assignment.id == shortcut.id; });
        });
    if (proposeAgain || unknown)
        bindShortcuts();
}

void PortalShortcuts::openSettings() {
    if (!canOpenSettings() || !session)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        Portal::service, Portal::objectPath, interface, QStringLiteral("ConfigureShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(session->handle())) << QString() << QVariantMap();
    bus.asyncCall(call);
}

void PortalShortcuts::createSession() {
    creating = true;
    // With the shortcuts in the options too: KDE 5.27 takes them only from here. It names what it
    // stores after the session's token where it knows no application id, so the token is the
    // same in every run.
    PortalSession::create(
        bus, interface,
        {{shortcutsKey, QVariant::fromValue(entries(wanted))},
         {QStringLiteral("session_handle_token"), sessionToken}},
        this,
        [this](std::unique_ptr<PortalSession> created, const PortalRequest::Response& response) {
            // Cleared on failure as well, so that the next bind can try again.
            creating = false;
            if (!created) {
                Log::startup().error(
                    QStringLiteral("The global shortcuts portal made no session: %1")
                        .arg(response.error));
                return;
            }
            session = std::move(created);
            session->onClosed = [this] {
                Log::startup().error(
                    QStringLiteral("The global shortcuts portal ended Quillet's session"));
                session.reset();
                assigned.clear();
                if (onAssigned)
                    onAssigned(assigned);
            };
            // A response without the shortcuts changes nothing here; the list asked for next
            // brings them up to date.
            take(response.results.value(shortcutsKey));
            listShortcuts();
        });
}

void PortalShortcuts::listShortcuts() {
    PortalRequest::send(bus, interface, QStringLiteral("ListShortcuts"),
                        {QVariant::fromValue(QDBusObjectPath(session->handle()))}, {}, this,
                        [this](const PortalRequest::Response& response) {
                            // A failure is logged and leaves `assigned` as it was; bind still
                            // runs, and proposes what is absent from there. If the session has
                            // ended in the meantime, bind starts a new one and keeps the request
                            // to propose for it.
                            takeFrom(QStringLiteral("ListShortcuts"), response);
                            // Only what the desktop does not know yet is proposed, so the user is
                            // not taken to its settings at every start.
                            bind(wanted, std::exchange(proposeOnceReady, false));
                        });
}

void PortalShortcuts::bindShortcuts() {
    // No time limit: the desktop may ask the user first.
    PortalRequest::send(
        bus, interface, QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session->handle())),
         QVariant::fromValue(entries(wanted)), QString()},
        {}, this,
        [this](const PortalRequest::Response& response) {
            takeFrom(QStringLiteral("BindShortcuts"), response);
        },
        std::nullopt);
}

void PortalShortcuts::takeFrom(const QString& call, const PortalRequest::Response& response) {
    if (response.outcome == PortalRequest::Outcome::success)
        take(response.results.value(shortcutsKey));
    else
        Log::startup().error(
            QStringLiteral("The global shortcuts portal failed %1: %2").arg(call, response.error));
}

void PortalShortcuts::take(const QVariant& shortcuts) {
    // No value means the portal said nothing about shortcuts, so the known assignments stay. An
    // empty list is different: it goes on and clears them.
    if (!shortcuts.isValid())
        return;
    // Anything QtDBus could not read as a known type arrives as a QDBusArgument.
    const bool structured = shortcuts.metaType() == QMetaType::fromType<QDBusArgument>();
    const auto argument = shortcuts.value<QDBusArgument>();
    const QString signature =
        structured ? argument.currentSignature()
                   : QString::fromLatin1(QDBusMetaType::typeToSignature(shortcuts.metaType()));
    // Checked before the cast, because reading a D-Bus argument as a type it does not hold would
    // not give usable entries. `assigned` stays as it is.
    if (signature != entrySignature) {
        Log::startup().error(
            QStringLiteral("The global shortcuts portal sent shortcuts of type '%1'; ignored")
                .arg(signature));
        return;
    }
    const auto received = qdbus_cast<QList<PortalShortcutEntry>>(argument);
    // Only Quillet's own, in Quillet's order, whatever else the portal sends.
    std::vector<Assignment> now;
    // A wanted shortcut the portal does not list is left out of `now`, which is how bind
    // recognises it as unknown. One listed without a trigger description is kept with an empty
    // trigger.
    for (const Shortcut& shortcut : wanted) {
        const auto found =
            std::find_if(received.begin(), received.end(),
                         [&](const PortalShortcutEntry& entry) { return entry.id == shortcut.id; });
        if (found != received.end())
            now.push_back(
                {shortcut.id,
                 found->properties.value(QStringLiteral("trigger_description")).toString()});
    }
    // The same list can arrive several times, from CreateSession, ListShortcuts, BindShortcuts and
    // the signal; the handler hears only of a difference. It is therefore not called when the
    // first list holds none of the wanted shortcuts.
    if (now == assigned)
        return;
    assigned = std::move(now);
    Log::startup().info(
        QStringLiteral("Global shortcuts from the desktop: %1").arg(describe(assigned)));
    if (onAssigned)
        onAssigned(assigned);
}

void PortalShortcuts::activated(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // The handle comes first and the shortcut's id second; the count is checked before either is
    // read. Signals for another session, or after this one has gone, are dropped.
    if (!session || arguments.size() < 2 ||
        arguments.at(0).value<QDBusObjectPath>().path() != session->handle())
        return;
    const QString id = arguments.at(1).toString();
    // An id the desktop still has from an earlier bind, but which is no longer in `wanted`, is
    // ignored.
    if (onActivated && std::any_of(wanted.begin(), wanted.end(),
                                   [&](const Shortcut& shortcut) { return shortcut.id == id; }))
        onActivated(id);
}

void PortalShortcuts::shortcutsChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (!session || arguments.size() < 2 ||
        arguments.at(0).value<QDBusObjectPath>().path() != session->handle())
        return;
    // The signal carries a whole list, not a difference, so a wanted shortcut missing from it
    // loses its assignment.
    take(arguments.at(1));
}

#include "moc_PortalShortcuts.cpp"
