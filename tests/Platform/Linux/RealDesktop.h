#pragma once
// What the Linux backend's tests share: the real desktop services installed for one test, another
// X client (a password prompt grabbing the keyboard, an application holding a hot key), and
// running the desktop's own tools.

#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QClipboard>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

typedef struct _XDisplay Display;

class RealDesktop {
public:
    RealDesktop();
    // With `accessibility` in place of the desktop's own.
    explicit RealDesktop(std::unique_ptr<Accessibility> accessibility);

    // Runs `program` to its end; true when it succeeded.
    static bool run(const QString& program, const QStringList& arguments);
    // Serves the main loop until `condition` holds, or gives up after a generous while.
    static bool waitFor(const std::function<bool()>& condition);
    // The frontmost application once it is process `pid`'s; null when it does not become so.
    static ApplicationHandle waitForFrontmost(qint64 pid);

private:
    Platform::Scope scope;
};

// A client of the X server other than Quillet.
class OtherClient {
public:
    OtherClient();
    ~OtherClient();
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    bool grabKeyboard();
    // Grabs `keycode` with `modifiers` on the root window, as a hot key.
    bool grabKey(unsigned int keycode, unsigned int modifiers);
    // Whether a key press reached this client since the last call.
    bool receivedKeyPress();

private:
    Display* connection;
};

// The passive key grabs that this process lets go of, seen through the X server's RECORD extension:
// a grab let go of and taken again at once shows no other way.
class KeyUngrabs {
public:
    KeyUngrabs();
    ~KeyUngrabs();
    KeyUngrabs(const KeyUngrabs&) = delete;
    KeyUngrabs& operator=(const KeyUngrabs&) = delete;

    // How many grabs were let go of since the start, up to the call and what it leaves queued;
    // -1 when the server did not say.
    int count();

private:
    // Records what this process's connection asks; the recording comes in over a second one.
    Display* data;
    unsigned long context = 0;
    // A window of this process's connection, which the request that ends each count names.
    unsigned long marker = 0;
    bool recording = false;
    int ungrabs = 0;
    bool markerSeen = false;
};

// Presses and lets go keys as the user would, by X keycode.
namespace Keyboard {
void press(unsigned int keycode);
void release(unsigned int keycode);
// The keycode that types `keysymName` ("Control_L", "p") on the current layout.
unsigned int keycode(const char* keysymName);
} // namespace Keyboard

// Another application on the clipboard or PRIMARY: one that owns it with given bytes, or one that
// reads it.
using ClipboardFormats = std::map<QString, QByteArray>;
// The names of `formats`, to read them back with.
QStringList formatsOf(const ClipboardFormats& formats);

class ClipboardPeer {
public:
    explicit ClipboardPeer(const ClipboardFormats& formats,
                           QClipboard::Mode mode = QClipboard::Clipboard);
    ~ClipboardPeer();
    ClipboardPeer(const ClipboardPeer&) = delete;
    ClipboardPeer& operator=(const ClipboardPeer&) = delete;

    bool waitUntilOwning();
    // Stops the owner dead, as a hung application, and lets it go on again.
    void freeze();
    void thaw();

    // What another application reads of the clipboard's `formats` now.
    static ClipboardFormats read(const QStringList& formats);

private:
    QProcess process;
};

// The clipboard as a client with no toolkit sees it (tests/desktop/RawClipboard.cpp): one target
// read off the wire, with the type its owner gave it.
struct RawTarget {
    QString target;
    QString type;
    QByteArray bytes;
    bool operator==(const RawTarget&) const = default;
};
void PrintTo(const RawTarget& target, std::ostream* out);

namespace RawClipboard {
// The program, for its other modes.
QString program();
// Every target the clipboard's owner serves, read `after` seconds from now.
std::vector<RawTarget> read(double after = 0);
} // namespace RawClipboard

// A clipboard owner that speaks the protocol itself, well or badly (see RawClipboard.cpp for its
// options).
class RawOwner {
public:
    explicit RawOwner(const QStringList& arguments);
    ~RawOwner();
    RawOwner(const RawOwner&) = delete;
    RawOwner& operator=(const RawOwner&) = delete;

    bool waitUntilOwning();
    // Stops the owner dead, as a hung application, and lets it go on again.
    void freeze();
    void thaw();
    qint64 pid() const { return process.processId(); }

private:
    QProcess process;
};
