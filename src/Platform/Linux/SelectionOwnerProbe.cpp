/*
 * Tests whether a selection's owner responds by requesting its TARGETS and polling for the reply
 * on a separate X connection. ownerAnswers() settles the cases that need no question, then
 * consults the record of hung owners, and only then calls ask(), whose failure renews that record.
 * Polling runs slices of the main queue, so unrelated tasks may run before the answer is known.
 */
#include "Platform/Linux/SelectionOwnerProbe.h"

#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace {

// Owners answer within milliseconds; one that has not after this long is taken for hung.
constexpr double answerBound = 0.5;
constexpr double answerPollStep = 0.01;
constexpr double hungMemory = 2.0;

} // namespace

SelectionOwnerProbe::SelectionOwnerProbe() {
    Display* shared = X11::display();
    connection = shared ? XOpenDisplay(DisplayString(shared)) : nullptr;
    if (connection)
        requestor =
            XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 1, 1, 0, 0, 0);
}

SelectionOwnerProbe::~SelectionOwnerProbe() {
    if (connection)
        XCloseDisplay(connection);
}

X11::AtomId SelectionOwnerProbe::selection(QClipboard::Mode mode) const {
    return XInternAtom(connection, mode == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD", False);
}

X11::WindowId SelectionOwnerProbe::owner(QClipboard::Mode mode) const {
    return connection ? XGetSelectionOwner(connection, selection(mode)) : 0;
}

bool SelectionOwnerProbe::ownerAnswers(QClipboard::Mode mode) {
    const X11::WindowId current = owner(mode);
    // Qt serves our own selections from memory, and there is nothing to wait for from nobody.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const bool own =
        mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    // owner() also gives 0 when there is no connection, so the Xlib calls further down are not
    // reached with a null display.
    if (!current || own)
        return true;
    MainQueue& queue = Platform::mainQueue();
    // References into a std::map survive insertions, so these stay valid even if a task run during
    // ask() adds the other selection's entry.
    auto& [hungOwner, until] = hung[mode];
    // The record counts for that window alone: a new owner is asked at once, even within the
    // period.
    if (hungOwner == current && queue.now() < until)
        return false;
    if (ask(selection(mode)))
        return true;
    hungOwner = current;
    // Counted from the end of the wait: a question put at 10.0 s fails at about 10.5 s, and the
    // owner is then skipped until about 12.5 s.
    until = queue.now() + hungMemory;
    return false;
}

bool SelectionOwnerProbe::ask(X11::AtomId selection) {
    // An answer to an earlier question that came too late is not this one's.
    XEvent event;
    while (XCheckTypedWindowEvent(connection, requestor, SelectionNotify, &event)) {
    }
    const Atom property = XInternAtom(connection, "QUILLET_OWNER_PROBE", False);
    XConvertSelection(connection, selection, XInternAtom(connection, "TARGETS", False), property,
                      requestor, CurrentTime);
    XFlush(connection);

    MainQueue& queue = Platform::mainQueue();
    const double deadline = queue.now() + answerBound;
    while (!XCheckTypedWindowEvent(connection, requestor, SelectionNotify, &event)) {
        if (queue.now() >= deadline)
            return false;
        queue.runSlice(answerPollStep);
    }
    // Only the arrival of a reply matters, so a refusal counts as an answer too. The list itself
    // is not read, just removed from the window.
    XDeleteProperty(connection, requestor, property);
    return true;
}
