#pragma once
// Which object has keyboard focus, for the system-wide "AXFocusedUIElement". AT-SPI has no such
// question, so focus events are followed as they come (they arrive through the GLib main loop Qt
// runs on), with a walk of the active window for when none came. Menus never take the place of the
// object they act on: a GTK 3 menu keeps its focus after its item was pressed. Nor does a window's
// frame or root pane take the place of the object in it that had focus: LibreOffice focuses its
// root pane after a grab of the keyboard, such as the hot key's. The events are kept as they come
// and only looked at when a capture asks: an application pasting from our clipboard waits for us
// and answers nothing meanwhile, and a question then would stall both until it timed out. The
// object so found is answered while its application, in front, says it still has the focus; the
// active window is walked only otherwise.
//
// An application can take focus before its window is on the desktop: a GTK 4 window announces its
// focus and then draws its first frame, which holds up its main loop (over a second on software GL
// under load), and with it every answer; the registry lists the application as soon as it asks to
// join, but its windows only follow once it has handled the registry's reply. The frontmost
// application in that state is waited for, within a bound, rather than taken as having nothing
// focused; only while it is starting, within the bound from its first focus: some never mark a
// window active (gvim), and those would hold up every capture.

#include "Platform/Linux/AtspiRef.h"
#include "Platform/Workspace.h"

#include <QSet>

#include <deque>

class AtspiFocus {
public:
    // `joinPatience`: the seconds an application still joining the desktop is waited for.
    explicit AtspiFocus(double joinPatience);
    ~AtspiFocus();
    AtspiFocus(const AtspiFocus&) = delete;
    AtspiFocus& operator=(const AtspiFocus&) = delete;

    // The focused object of the active window; null when no window of another application on the
    // desktop is active or nothing in it has focus.
    AtspiRef focused();

private:
    static void onFocusChange(AtspiEvent* event, void* self);
    // The last object to take focus while it still has it and belongs to `frontmost`; null
    // otherwise.
    AtspiRef keptIn(const ApplicationHandle& frontmost);
    // The active window; when none is, but the frontmost application has announced its focus, the
    // one it shows once it has joined the desktop.
    AtspiRef activeWindow(const ApplicationHandle& frontmost);
    // Whether the last object to take focus belongs to `frontmost`, which took its first focus
    // within the bound and has shown no window on the desktop since.
    bool startingInFront(const ApplicationHandle& frontmost) const;
    void keep(AtspiRef object, qint64 processId);
    void noteFocusOf(qint64 processId);
    // Takes the focus changes that arrived since the last look into `latest`.
    void settle();

    const double joinPatience;
    GObjectRef<AtspiEventListener> listener;
    AtspiRef latest;              // the last object that took focus, or that a walk found
    qint64 latestProcess = 0;     // and its process, asked of the bus once
    qint64 lastFocusProcess = 0;  // the process of the last object to take focus, kept or not
    std::deque<AtspiRef> arrived; // the objects that took focus since, oldest first, bounded
    QSet<qint64> focusedBefore;   // the processes seen taking focus, bounded
    qint64 startingProcess = 0;   // the last process to take its first focus and not yet seen
                                  // with a window, and when it took it
    double startedAt = 0;
};
