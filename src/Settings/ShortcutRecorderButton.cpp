#include "Settings/ShortcutRecorderButton.h"

#include "Core/KeyCodes.h"
#include "Core/NotificationCenter.h"
#include "Platform/ReceivedKeyEvent.h"

#include <QApplication>
#include <QKeyEvent>

namespace {
// Delete, Escape and forward delete end a recording; they cannot be a shortcut's key.
bool isCancelKey(quint16 keyCode) {
    return keyCode == 51 || keyCode == 53 || keyCode == 117;
}

constexpr quint32 requiredModifiers =
    KeyboardShortcut::cmdKey | KeyboardShortcut::optionKey | KeyboardShortcut::controlKey;

// The keys Quillet itself types into other applications, and the cut beside them: as a shortcut
// one would fire from Quillet's own copy and paste.
bool isClipboardKey(const KeyboardShortcut& shortcut) {
    return shortcut.carbonModifiers == KeyboardShortcut::cmdKey &&
           (shortcut.keyCode == VirtualKey::c || shortcut.keyCode == VirtualKey::v ||
            shortcut.keyCode == VirtualKey::x);
}
} // namespace

ShortcutRecorderButton::ShortcutRecorderButton(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, &ShortcutRecorderButton::toggleRecording);
    NotificationCenter::defaultCenter().addObserver(polishStarted, this, [this] {
        if (recording)
            stopRecording();
    });
    updateTitle();
}

void ShortcutRecorderButton::updateTitle() {
    if (recording)
        setText(QStringLiteral("Type shortcut\u2026"));
    else if (shortcut)
        setText(shortcut->desktopDisplayString());
    else
        setText(QStringLiteral("Click to record"));
}

void ShortcutRecorderButton::toggleRecording() {
    if (recording)
        stopRecording();
    else
        startRecording();
}

void ShortcutRecorderButton::startRecording() {
    recording = true;
    updateTitle();
    setFocus(Qt::OtherFocusReason);
    qApp->installEventFilter(this);
    monitoring = true;
}

void ShortcutRecorderButton::stopRecording() {
    recording = false;
    updateTitle();
    if (monitoring) {
        qApp->removeEventFilter(this);
        monitoring = false;
    }
}

bool ShortcutRecorderButton::eventFilter(QObject* watched, QEvent* event) {
    if (!recording)
        return QPushButton::eventFilter(watched, event);
    // Claiming the shortcut check keeps menu and window shortcuts from firing, so the key press
    // itself arrives here.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    const auto received = ReceivedKeyEvent::from(*event);
    if (!received || received->type == ReceivedKeyEvent::Type::keyUp)
        return QPushButton::eventFilter(watched, event);
    if (received->type == ReceivedKeyEvent::Type::keyDown)
        handleKeyDown(*received);
    return true;
}

void ShortcutRecorderButton::handleKeyDown(const ReceivedKeyEvent& event) {
    if (event.keyCode && isCancelKey(*event.keyCode)) {
        stopRecording();
        return;
    }
    const quint32 modifiers = KeyboardShortcut::carbonModifiersFrom(event.modifierFlags);
    // A key the system has no code for cannot be registered either.
    if (!(modifiers & requiredModifiers) || !event.keyCode) {
        beep();
        return;
    }
    const KeyboardShortcut recorded{*event.keyCode, modifiers};
    if (isClipboardKey(recorded)) {
        beep();
        return;
    }
    shortcut = recorded;
    updateTitle();
    stopRecording();
    if (onChange)
        onChange(recorded);
}

void ShortcutRecorderButton::focusOutEvent(QFocusEvent* event) {
    if (recording)
        stopRecording();
    QPushButton::focusOutEvent(event);
}

void ShortcutRecorderButton::hideEvent(QHideEvent* event) {
    if (recording)
        stopRecording();
    QPushButton::hideEvent(event);
}

void ShortcutRecorderButton::beep() {
    QApplication::beep();
}

#include "moc_ShortcutRecorderButton.cpp"
