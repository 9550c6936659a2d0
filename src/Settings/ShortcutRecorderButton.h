#pragma once
// A push button that shows a shortcut and, once clicked, records a new one from the next key
// press. It only reports the new value through `onChange`; saving it is its owner's business.

#include "Core/KeyboardShortcut.h"

#include <QPushButton>

#include <functional>
#include <optional>

struct ReceivedKeyEvent;

class ShortcutRecorderButton : public QPushButton {
    Q_OBJECT

public:
    // Posted when a polish starts: its keystrokes would reach this process's own window too, so a
    // recording under way ends rather than take them.
    static inline const QString polishStarted = QStringLiteral("QuilletPolishStarted");

    explicit ShortcutRecorderButton(QWidget* parent = nullptr);

    // The shortcut shown; set by the owner (who then calls updateTitle()), and by the button
    // after a recording.
    std::optional<KeyboardShortcut> shortcut;
    // Called after a recording, once the button has stopped watching the keyboard.
    std::function<void(const KeyboardShortcut&)> onChange;

    bool isRecording() const { return recording; }
    void updateTitle();
    // A click: starts a recording, or cancels the one under way.
    void toggleRecording();
    // Ends a recording and leaves the shortcut as it was.
    void stopRecording();

protected:
    // Watches every key event of the application while recording, so that no other control sees
    // the keys typed.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Losing focus or being hidden (its window closed) cancels a recording.
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Tells the user a combination was refused.
    virtual void beep();

private:
    void startRecording();
    void handleKeyDown(const ReceivedKeyEvent& event);

    bool recording = false;
    bool monitoring = false; // the application-wide filter is installed
};
