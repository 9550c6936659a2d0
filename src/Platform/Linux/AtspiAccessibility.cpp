/*
 * Answers the system's attribute and action names from the AT-SPI trees of other applications. A
 * handle is the system-wide root, an application known by its process id, or a libatspi object,
 * and copyAttributeValue() tells them apart by dynamic cast before choosing a reader. Reads first
 * go through connection(), which starts libatspi and the focus tracker on first use. Text reads of
 * one object within a pass of the event loop share one AtspiTextField, which writes and actions
 * drop because they may change the text.
 */
#include "Platform/Linux/AtspiAccessibility.h"

#include "Core/Log.h"
#include "Platform/Linux/AccessibilityBus.h"
#include "Platform/Linux/AtspiDesktop.h"
#include "Platform/Linux/AtspiFocus.h"
#include "Platform/Linux/AtspiPeer.h"
#include "Platform/Linux/AtspiTextField.h"
#include "Platform/Linux/MenuKeyBinding.h"
#include "Platform/Linux/QtScreens.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QObject>

namespace {

// A menu item has a handful of actions; more come from a broken tree.
constexpr gint maximumActions = 16;

// Holds no data: its type alone sends copyAttributeValue() to the focus tracker.
class SystemWideElement final : public AccessibilityElement {};

// Resolved when asked, so that creating one costs nothing.
class ApplicationElement final : public AccessibilityElement {
public:
    explicit ApplicationElement(qint64 processId) : processId(processId) {}
    const qint64 processId;
};

// Only made from objects libatspi handed out, so its existence means the connection is up.
class ObjectElement final : public AccessibilityElement {
public:
    explicit ObjectElement(AtspiRef object) : object(std::move(object)) {}
    const AtspiRef object;
};

// Null for a null handle as well as for the system-wide and application kinds, so callers need
// only one check.
AtspiAccessible* objectOf(const ElementHandle& element) {
    const auto* node = dynamic_cast<const ObjectElement*>(element.get());
    return node ? node->object.get() : nullptr;
}

AttributeResult found(AttributeValue value) {
    return {AccessibilityCode::success, std::move(value)};
}

// A missing object becomes noValue, not a success holding a null handle, so a caller's
// as<ElementHandle>() comes back empty.
AttributeResult elementResult(AtspiRef object) {
    if (!object)
        return {AccessibilityCode::noValue, std::nullopt};
    return found(std::make_shared<ObjectElement>(std::move(object)));
}

template <typename T> AttributeResult readResult(const std::optional<T>& value) {
    if (!value)
        return {AccessibilityCode::cannotComplete, std::nullopt};
    return found(*value);
}

AttributeResult unsupported() {
    return {AccessibilityCode::attributeUnsupported, std::nullopt};
}

// These attributes are answered from the shared text field, the others by objectAttribute(). Keep
// the list in step with textAttribute(), whose last return takes whatever it has not named as
// AXValue.
bool isTextAttribute(const QString& attribute) {
    return attribute == QLatin1String("AXSelectedText") ||
           attribute == QLatin1String("AXSelectedTextRange") ||
           attribute == QLatin1String("AXSelectedTextBounds") ||
           attribute == QLatin1String("AXValue");
}

// An object without a text field does not support these attributes at all, while a field that
// fails to give a value yields cannotComplete.
AttributeResult textAttribute(const AtspiTextField* field, const QString& attribute) {
    if (!field)
        return unsupported();
    if (attribute == QLatin1String("AXSelectedText"))
        return readResult(field->selectedText());
    if (attribute == QLatin1String("AXSelectedTextRange"))
        return readResult(field->selectedRange());
    if (attribute == QLatin1String("AXSelectedTextBounds")) {
        // In a Wayland session, whichever display Qt itself is on.
        const auto onScreen =
            field->selectionOnScreen(qEnvironmentVariableIsSet("WAYLAND_DISPLAY"));
        return readResult(onScreen ? std::optional(QtScreens::systemFrame(*onScreen))
                                   : std::nullopt);
    }
    return readResult(field->value());
}

// The shortcut of the first action whose key binding holds one.
std::optional<MenuShortcut> menuShortcut(AtspiAccessible* object) {
    // libatspi hands out a reference of its own here, which the GObjectRef has to release.
    const GObjectRef<AtspiAction> action = adopt(atspi_accessible_get_action_iface(object));
    if (!action)
        return std::nullopt;
    AtspiError countError;
    const gint count = atspi_action_get_n_actions(action.get(), countError.slot());
    // A failed count keeps the loop from starting, while a binding that cannot be read or parsed
    // only skips its action. A tree that claims 40 actions is read up to index 15.
    for (gint index = 0; !countError.failed() && index < qMin(count, maximumActions); ++index) {
        AtspiError error;
        const std::optional<QString> binding =
            takeString(atspi_action_get_key_binding(action.get(), index, error.slot()), error);
        if (auto shortcut = binding ? MenuKeyBinding::shortcut(*binding) : std::nullopt)
            return shortcut;
    }
    return std::nullopt;
}

// Each call walks the actions again, so asking for the character and then the modifiers reads the
// bindings twice. An item without a shortcut answers noValue, not attributeUnsupported.
AttributeResult menuItemAttribute(AtspiAccessible* object, const QString& attribute) {
    const std::optional<MenuShortcut> shortcut = menuShortcut(object);
    if (!shortcut)
        return {AccessibilityCode::noValue, std::nullopt};
    if (attribute == QLatin1String("AXMenuItemCmdChar"))
        return found(shortcut->character);
    return found(shortcut->modifiers);
}

AttributeResult objectAttribute(AtspiAccessible* object, const QString& attribute) {
    if (attribute == QLatin1String("AXMenuItemCmdChar") ||
        attribute == QLatin1String("AXMenuItemCmdModifiers"))
        return menuItemAttribute(object, attribute);
    if (attribute == QLatin1String("AXRole")) {
        if (AtspiDesktop::isTerminal(object))
            return found(QString(terminalRole));
        return found(AtspiDesktop::isMenuItem(object) ? QString(menuItemRole)
                                                      : QStringLiteral("AXUnknown"));
    }
    if (attribute == QLatin1String("AXTitle")) {
        AtspiError error;
        return readResult(takeString(atspi_accessible_get_name(object, error.slot()), error));
    }
    if (attribute == QLatin1String("AXEnabled"))
        return found(hasState(object, ATSPI_STATE_SENSITIVE));
    if (attribute == QLatin1String("AXChildren")) {
        // An object without children is a success with an empty list, not a missing value.
        std::vector<ElementHandle> children;
        for (AtspiRef& child : AtspiDesktop::children(object))
            children.push_back(std::make_shared<ObjectElement>(std::move(child)));
        return found(std::move(children));
    }
    return unsupported();
}

// The action that presses `action`'s object: the one named like a press, else the first.
std::optional<gint> pressIndex(AtspiAction* action) {
    AtspiError countError;
    const gint count = atspi_action_get_n_actions(action, countError.slot());
    // Guarantees that action 0, the fallback at the end, exists.
    if (countError.failed() || count < 1)
        return std::nullopt;
    for (gint index = 0; index < qMin(count, maximumActions); ++index) {
        AtspiError error;
        // A name that cannot be read becomes empty and matches nothing, so the search goes on.
        // With the actions "open" and "Press", index 0 does not match and index 1, lowercased to
        // "press", is returned; with "open" and "expand" the result is 0.
        const QString name =
            takeString(atspi_action_get_action_name(action, index, error.slot()), error)
                .value_or(QString())
                .toLower();
        if (name == QLatin1String("click") || name == QLatin1String("press") ||
            name == QLatin1String("activate"))
            return index;
    }
    return 0;
}

// Runs action `index` of `object`, serving this process's events until the application answers.
// libatspi's own call blocks, but a Qt application pastes at once: it asks the clipboard's owner,
// which is this process during a menu paste, before it answers.
bool doAction(AtspiAccessible* object, gint index) {
    // The call is sent over Qt's own connection, so it needs the bus name and path that libatspi
    // keeps in the object. Without them there is nowhere to send it.
    const AtspiObject* address = ATSPI_OBJECT(object);
    if (!address->app || !address->app->bus_name || !address->path)
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromUtf8(address->app->bus_name), QString::fromUtf8(address->path),
        QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"));
    call << int(index);
    // The timeout also ends the loop below: a call that times out finishes with an error reply.
    QDBusPendingCallWatcher watcher(
        AccessibilityBus::connection().asyncCall(call, AtspiPeer::callTimeoutMs));
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // Other events of this process run inside this loop, queued calls among them, so state looked
    // at before the call may have changed when it returns.
    if (!watcher.isFinished())
        loop.exec();
    const QDBusMessage reply = watcher.reply();
    // A reply alone is not success: the application must answer true. An error, a timeout, an
    // empty reply and false all count as failure.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

// Needs the component interface, a true result and an unset error, so a call that failed on the
// bus is not taken for focus gained.
bool grabFocus(AtspiAccessible* object) {
    const GObjectRef<AtspiComponent> component =
        adopt(atspi_accessible_get_component_iface(object));
    AtspiError error;
    return component && atspi_component_grab_focus(component.get(), error.slot()) &&
           !error.failed();
}

} // namespace

// The receiver of the reset queued in textOf(). Qt drops calls queued for a destroyed object, so
// the reset cannot run after this object and its context are gone.
AtspiAccessibility::AtspiAccessibility() : context(std::make_unique<QObject>()) {}
// Defined here, where the types behind the unique_ptr members are complete, as deleting them
// requires.
AtspiAccessibility::~AtspiAccessibility() = default;

// Lets the selected text, its range and its bounds be answered from the same field when they are
// read one after another. The returned pointer is only good until a read of another object's text,
// a write, an action or the queued reset, so it must not be stored.
const AtspiTextField* AtspiAccessibility::textOf(AtspiAccessible* object) {
    if (readInPass && readInPass->isOf(object))
        return readInPass.get();
    std::optional<AtspiTextField> field = AtspiTextField::of(object);
    if (!field) {
        // The kept field belongs to another object, so it is dropped here too.
        readInPass.reset();
        return nullptr;
    }
    // Queued only when nothing is kept. A kept field already has a reset waiting, which will drop
    // its replacement just as well. After a write two resets can be waiting; the earlier one may
    // then drop a newer field early, which costs only another read.
    if (!readInPass)
        QMetaObject::invokeMethod(
            context.get(), [this] { readInPass.reset(); }, Qt::QueuedConnection);
    readInPass = std::make_unique<AtspiTextField>(std::move(*field));
    return readInPass.get();
}

AtspiFocus* AtspiAccessibility::connection() {
    // Marked before the attempt, so it is made once. If libatspi does not start, `focus` stays
    // null and later calls return null without trying again.
    if (!connectionTried) {
        connectionTried = true;
        // 0 is a fresh connection and 1 one made before; libatspi keeps it for the process's
        // life, so it is never closed here.
        if (atspi_init() <= 1) {
            // Caps how long libatspi's blocking calls wait for an application that does not
            // answer.
            atspi_set_timeout(AtspiPeer::callTimeoutMs, AtspiPeer::startupMs);
            // An application that has taken focus but is still joining the desktop is waited for
            // as long as one that has just joined.
            focus = std::make_unique<AtspiFocus>(AtspiPeer::startupMs / 1000.0);
        }
    }
    return focus.get();
}

bool AtspiAccessibility::isProcessTrusted(TrustPrompt prompt) {
    std::optional<bool> enabled = AccessibilityBus::isEnabled();
    // Only a definite "off" is switched on: when the launcher cannot be reached `enabled` is none,
    // which does not equal false. enable() comes last, so that nothing is changed unless the
    // caller allowed the prompt.
    if (enabled == false && prompt == TrustPrompt::ifUntrusted && AccessibilityBus::enable()) {
        Log::polish().info(QStringLiteral("Accessibility was off; switched it on. Applications "
                                          "started before now join once they restart"));
        enabled = true;
    }
    // The switch alone is not enough, since libatspi must have started too. An unknown state
    // counts as untrusted, and the connection is not even tried while accessibility is off.
    return enabled.value_or(false) && connection();
}

ElementHandle AtspiAccessibility::systemWideElement() {
    return std::make_shared<SystemWideElement>();
}

ElementHandle AtspiAccessibility::applicationElement(qint64 processId) {
    return std::make_shared<ApplicationElement>(processId);
}

AttributeResult AtspiAccessibility::copyAttributeValue(const ElementHandle& element,
                                                       const QString& attribute) {
    // Comes before the handle's kind is looked at, so without libatspi a read of whatever kind
    // gives cannotComplete.
    AtspiFocus* focusTracker = connection();
    if (!focusTracker)
        return {AccessibilityCode::cannotComplete, std::nullopt};
    if (dynamic_cast<const SystemWideElement*>(element.get()))
        return attribute == QLatin1String("AXFocusedUIElement")
                   ? elementResult(focusTracker->focused())
                   : unsupported();
    if (const auto* application = dynamic_cast<const ApplicationElement*>(element.get())) {
        if (attribute != QLatin1String("AXMenuBar"))
            return unsupported();
        // The handle holds only the process id, so the application is looked up on each read. One
        // that is not found answers noValue, as does one without a menu bar.
        const AtspiRef root = AtspiDesktop::application(application->processId);
        return elementResult(root ? AtspiDesktop::menuBar(root.get()) : nullptr);
    }
    // Only the text attributes go through textOf(), so reading a role or a title neither builds a
    // text field nor replaces the kept one.
    if (AtspiAccessible* object = objectOf(element))
        return isTextAttribute(attribute) ? textAttribute(textOf(object), attribute)
                                          : objectAttribute(object, attribute);
    // Reached by a null handle, or by one that is none of the three kinds made here.
    return {AccessibilityCode::failure, std::nullopt};
}

bool AtspiAccessibility::isAttributeSettable(const ElementHandle& element,
                                             const QString& attribute) {
    AtspiAccessible* object = objectOf(element);
    // Covers the two selection attributes only. AXFocused answers false here, although
    // setAttributeValue() accepts it.
    if (!object || (attribute != QLatin1String("AXSelectedText") &&
                    attribute != QLatin1String("AXSelectedTextRange")))
        return false;
    // Builds its own field instead of calling textOf(), which leaves the one kept for reads alone.
    const std::optional<AtspiTextField> field = AtspiTextField::of(object);
    return field && field->isEditable();
}

int AtspiAccessibility::setAttributeValue(const ElementHandle& element, const QString& attribute,
                                          const AttributeValue& value) {
    // Dropped before anything is checked, so that a read after this call, even in the same pass,
    // is not answered with text from before the write.
    readInPass.reset();
    AtspiAccessible* object = objectOf(element);
    // The comparison holds only for a bool that is true. Setting AXFocused to false, or to a value
    // of another type, falls through and ends as attributeUnsupported.
    if (object && attribute == QLatin1String("AXFocused") && value == AttributeValue(true))
        return grabFocus(object) ? AccessibilityCode::success : AccessibilityCode::cannotComplete;
    const std::optional<AtspiTextField> field = object ? AtspiTextField::of(object) : std::nullopt;
    if (!field)
        return AccessibilityCode::attributeUnsupported;
    bool done = false;
    // The value's type and the attribute must fit together: a string given for AXSelectedTextRange
    // is attributeUnsupported. cannotComplete is left for a write that was tried and did not
    // succeed.
    if (const QString* text = std::get_if<QString>(&value);
        text && attribute == QLatin1String("AXSelectedText"))
        done = field->replaceSelection(*text);
    else if (const TextRange* range = std::get_if<TextRange>(&value);
             range && attribute == QLatin1String("AXSelectedTextRange"))
        done = field->select(*range);
    else
        return AccessibilityCode::attributeUnsupported;
    return done ? AccessibilityCode::success : AccessibilityCode::cannotComplete;
}

qint64 AtspiAccessibility::processIdOf(const ElementHandle& element) {
    AtspiAccessible* object = objectOf(element);
    // Only object handles are looked up; system-wide and application handles answer 0.
    return object ? AtspiDesktop::processIdOf(object) : 0;
}

int AtspiAccessibility::performAction(const ElementHandle& element, const QString& action) {
    // A press can change the text, as a menu's Paste does, so the kept field must not answer later
    // reads.
    readInPass.reset();
    AtspiAccessible* object = objectOf(element);
    if (!object || action != QLatin1String("AXPress"))
        return AccessibilityCode::actionUnsupported;
    const GObjectRef<AtspiAction> actions = adopt(atspi_accessible_get_action_iface(object));
    const std::optional<gint> index = actions ? pressIndex(actions.get()) : std::nullopt;
    // Covers an object without the action interface, one with no actions and one whose actions
    // cannot be counted. Once an index is found, a press that fails is cannotComplete instead.
    if (!index)
        return AccessibilityCode::actionUnsupported;
    return doAction(object, *index) ? AccessibilityCode::success
                                    : AccessibilityCode::cannotComplete;
}
