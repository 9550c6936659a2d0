#include "Platform/Linux/X11HotKeys.h"

#include "Core/KeyboardShortcut.h"
#include "Core/Log.h"
#include "Platform/Linux/LayoutSwitch.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11Keymap.h"

#include <QCoreApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>

namespace {

// The X modifier mask of the hot-key modifier bits.
unsigned int maskOf(quint32 modifiers, const X11Keymap::Masks& masks) {
    unsigned int mask = 0;
    if (modifiers & KeyboardShortcut::cmdKey)
        mask |= masks.command;
    if (modifiers & KeyboardShortcut::shiftKey)
        mask |= masks.shift;
    if (modifiers & KeyboardShortcut::optionKey)
        mask |= masks.option;
    if (modifiers & KeyboardShortcut::controlKey)
        mask |= masks.control;
    return mask;
}

// Whether an event of the keyboard extension says the keys have moved: a new keyboard or a new
// mapping. The extension's other events, a state change with every modifier pressed among them,
// leave the keys where they were.
bool movesKeys(const xcb_generic_event_t* event) {
    // The extension's own event type follows the event code.
    return event->pad0 == XkbNewKeyboardNotify || event->pad0 == XkbMapNotify;
}

template <typename Item> void dropExpired(std::vector<std::weak_ptr<Item>>& items) {
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const std::weak_ptr<Item>& item) { return item.expired(); }),
                items.end());
}

} // namespace

class X11HotKeys::Grab final : public HotKeyRegistration {
public:
    Grab(quint32 keyCode, quint32 modifiers, HotKeyID id)
        : keyCode(keyCode), modifiers(modifiers), id(id) {}
    ~Grab() override { release(); }

    // Grabs the combination on the key that now carries it; false when the server refused.
    bool take() {
        Display* connection = X11::display();
        const auto found = X11Keymap::keycode(keyCode);
        if (!connection || !found) {
            release();
            return false;
        }
        const X11Keymap::Masks masks = X11Keymap::masks();
        const unsigned int mask = maskOf(modifiers, masks);
        // A grab already in place stays: letting go of it to take it again would leave a moment in
        // which the combination reaches the focused window.
        if (keycode == *found && grabbedMask == mask && ignoredLocks == (LockMask | masks.numLock))
            return true;
        release();
        X11::ErrorTrap trap;
        for (const unsigned int locks :
             {0u, unsigned(LockMask), masks.numLock, unsigned(LockMask) | masks.numLock})
            XGrabKey(connection, *found, mask | locks, X11::rootWindow(), False, GrabModeAsync,
                     GrabModeAsync);
        keycode = *found;
        grabbedMask = mask;
        ignoredLocks = LockMask | masks.numLock;
        if (!trap.failed())
            return true;
        // Whatever part was had goes back: half a combination would fire only with some locks.
        release();
        return false;
    }

    void release() {
        Display* connection = X11::display();
        if (!keycode || !connection)
            return;
        for (const unsigned int locks :
             {0u, unsigned(LockMask), ignoredLocks & ~unsigned(LockMask), ignoredLocks})
            XUngrabKey(connection, keycode, grabbedMask | locks, X11::rootWindow());
        XFlush(connection);
        keycode = 0;
    }

    bool matches(quint8 pressed, unsigned int state) const {
        return keycode && pressed == keycode && (state & ~ignoredLocks & 0xff) == grabbedMask;
    }

    const quint32 keyCode;
    const quint32 modifiers;
    const HotKeyID id;

private:
    quint8 keycode = 0; // 0 while nothing is grabbed
    unsigned int grabbedMask = 0;
    unsigned int ignoredLocks = 0;
};

class X11HotKeys::InstalledHandler final : public HotKeyHandlerRegistration {
public:
    InstalledHandler(HotKeyEventKind kind, Handler handler)
        : kind(kind), handler(std::move(handler)) {}

    const HotKeyEventKind kind;
    Handler handler;
};

X11HotKeys::X11HotKeys() {
    Display* connection = X11::display();
    if (!connection)
        return;
    // Layout changes come as XKB events; Qt asks for them, so they pass through here too.
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (XkbQueryExtension(connection, &opcode, &eventBase, &errorBase, &major, &minor))
        keyboardEventBase = eventBase;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

HotKeyHandlerRef X11HotKeys::installHandler(HotKeyEventKind kind, Handler handler) {
    if (!X11::display())
        return nullptr;
    auto installed = std::make_shared<InstalledHandler>(kind, std::move(handler));
    dropExpired(handlers);
    handlers.push_back(installed);
    return installed;
}

HotKeyRef X11HotKeys::registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id) {
    dropExpired(grabs);
    const bool held = std::any_of(grabs.begin(), grabs.end(), [&](const std::weak_ptr<Grab>& grab) {
        const auto own = grab.lock();
        return own && own->keyCode == keyCode && own->modifiers == modifiers;
    });
    if (held)
        return nullptr;
    auto grab = std::make_shared<Grab>(keyCode, modifiers, id);
    if (!grab->take()) {
        reportTaken(*grab);
        return nullptr;
    }
    grabs.push_back(grab);
    return grab;
}

void X11HotKeys::unregisterHotKey(const HotKeyRef& registration) {
    if (auto* grab = dynamic_cast<Grab*>(registration.get()))
        grab->release();
    grabs.erase(std::remove_if(grabs.begin(), grabs.end(),
                               [&registration](const std::weak_ptr<Grab>& grab) {
                                   return grab.expired() || grab.lock() == registration;
                               }),
                grabs.end());
}

void X11HotKeys::removeHandler(const HotKeyHandlerRef& handler) {
    handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                  [&handler](const std::weak_ptr<InstalledHandler>& installed) {
                                      return installed.expired() || installed.lock() == handler;
                                  }),
                   handlers.end());
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        if (key->event != X11::rootWindow())
            return false;
        dispatch(type == XCB_KEY_PRESS ? HotKeyEventKind::pressed : HotKeyEventKind::released,
                 key->detail, key->state);
        return true;
    }
    const bool layoutChanged =
        type == XCB_MAPPING_NOTIFY ||
        (keyboardEventBase && type == *keyboardEventBase && movesKeys(event));
    if (layoutChanged && !grabAgainQueued) {
        grabAgainQueued = true;
        QMetaObject::invokeMethod(
            &context, [this] { grabAgain(); }, Qt::QueuedConnection);
    }
    return false;
}

void X11HotKeys::dispatch(HotKeyEventKind kind, quint8 keycode, unsigned int state) const {
    // Of several handlers for one kind, the newest is called.
    std::shared_ptr<InstalledHandler> handler;
    for (const auto& installed : handlers)
        if (auto candidate = installed.lock(); candidate && candidate->kind == kind)
            handler = candidate;
    if (!handler)
        return;
    for (const auto& grab : grabs)
        if (const auto own = grab.lock(); own && own->matches(keycode, state)) {
            handler->handler(own->id);
            return;
        }
}

void X11HotKeys::grabAgain() {
    grabAgainQueued = false;
    dropExpired(grabs);
    for (const auto& grab : grabs)
        if (const auto own = grab.lock(); own && !own->take())
            reportTaken(*own);
}

void X11HotKeys::reportTaken(const Grab& grab) {
    if (!reportedTaken.insert({grab.keyCode, grab.modifiers}).second)
        return;
    Log::polish().error(
        QStringLiteral("Hot key %1 is taken by another application; it will not fire")
            .arg(KeyboardShortcut{grab.keyCode, grab.modifiers}.desktopDisplayString()));
}

std::vector<quint32> X11HotKeys::layoutSwitchModifiers() {
    // The rules, model, layouts, variants and options the keyboard was set up with, each ending in
    // a NUL.
    const QList<QByteArray> names =
        X11::bytes(X11::rootWindow(), X11::atom("_XKB_RULES_NAMES")).split('\0');
    return names.size() > 4 ? LayoutSwitch::modifiersOf(QString::fromUtf8(names[4]))
                            : std::vector<quint32>();
}
