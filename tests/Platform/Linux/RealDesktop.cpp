/*
 * Gives the Linux tests real desktop services and other clients to test them against. RealDesktop
 * installs the services and supplies the waiting that the helpers build on. The clipboard peers
 * are child processes that take their data as hex arguments, report by lines on their output and
 * are asked to end by closing their input. Waits on them run the main loop, because this process
 * may have to answer them meanwhile. OtherClient and KeyUngrabs stay in this process but open X
 * connections of their own, which makes them separate clients to the server.
 */
#include "RealDesktop.h"

#include "Platform/Accessibility.h"
#include "Platform/Linux/LinuxDesktop.h"
#include "Platform/Linux/X11Connection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstring>

#include <signal.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

namespace {
// An upper bound: the waits return as soon as their condition holds, so the full 15 seconds are
// spent only on a failure.
constexpr int patienceMilliseconds = 15000;

// Runs the main loop until `process` has ended. The process may be reading from this one, which
// serves it from the main loop: each event is taken up the moment it comes, where a polling wait
// would sleep a while for every piece of a large transfer.
void waitUntilEnded(QProcess& process) {
    QEventLoop loop;
    QObject::connect(&process, &QProcess::stateChanged, &loop,
                     [&loop](QProcess::ProcessState state) {
                         if (state == QProcess::NotRunning)
                             loop.quit();
                     });
    // Ends the wait if the process never does; the caller then goes on with whatever output has
    // come. With the loop as receiver, a timer that fires after the return does nothing.
    QTimer::singleShot(patienceMilliseconds, &loop, &QEventLoop::quit);
    // A process that has already ended, or failed to start, sends no further change of state, and
    // the loop would run until the timer.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
}
} // namespace

RealDesktop::RealDesktop() : scope(LinuxDesktop::services()) {}

namespace {
// Builds the full set in one expression for the initializer of scope, swapping accessibility and
// keeping the rest.
PlatformServices servicesWith(std::unique_ptr<Accessibility> accessibility) {
    PlatformServices services = LinuxDesktop::services();
    services.accessibility = std::move(accessibility);
    return services;
}
} // namespace

RealDesktop::RealDesktop(std::unique_ptr<Accessibility> accessibility)
    : scope(servicesWith(std::move(accessibility))) {}

bool RealDesktop::run(const QString& program, const QStringList& arguments) {
    // A program that cannot start or that crashes gives a negative result, so it counts as failed
    // too. The call blocks without running the main loop, so it does not suit a program that needs
    // an answer from this process.
    return QProcess::execute(program, arguments) == 0;
}

bool RealDesktop::waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, patienceMilliseconds);
}

ApplicationHandle RealDesktop::waitForFrontmost(qint64 pid) {
    ApplicationHandle frontmost;
    waitFor([&] {
        frontmost = Platform::workspace().frontmostApplication();
        return frontmost && frontmost->processId() == pid;
    });
    // Checked once more because the wait may have run out with another application, or none, in
    // frontmost.
    return frontmost && frontmost->processId() == pid ? frontmost : nullptr;
}

// A second connection is a second client to the X server, even within one process, so its grabs
// compete with Quillet's.
OtherClient::OtherClient() : connection(XOpenDisplay(nullptr)) {}

OtherClient::~OtherClient() {
    XCloseDisplay(connection);
}

// The grab lasts until the destructor closes the connection, when the server lets go of it. False
// means the server refused, for instance because another client already holds the keyboard.
bool OtherClient::grabKeyboard() {
    const bool grabbed = XGrabKeyboard(connection, DefaultRootWindow(connection), False,
                                       GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    XSync(connection, False);
    return grabbed;
}

bool OtherClient::grabKey(unsigned int keycode, unsigned int modifiers) {
    // Xlib takes a plain function as its handler, so the lambda cannot capture and the flag has to
    // be static. It is reset for each call.
    static bool refused;
    refused = false;
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
        refused = true;
        return 0;
    });
    XGrabKey(connection, int(keycode), modifiers, DefaultRootWindow(connection), False,
             GrabModeAsync, GrabModeAsync);
    // XGrabKey has no reply, and a refusal comes back later as an error. The round trip brings it
    // in while the handler above is still set; otherwise it would reach the previous one, and
    // Xlib's default ends the program.
    XSync(connection, False);
    XSetErrorHandler(previous);
    return !refused;
}

bool OtherClient::receivedKeyPress() {
    XSync(connection, False);
    bool received = false;
    XEvent event;
    // Takes all the waiting key presses off the queue, so the next call reports only newer ones.
    while (XCheckTypedEvent(connection, KeyPress, &event))
        received = true;
    return received;
}

KeyUngrabs::KeyUngrabs() : data(XOpenDisplay(nullptr)) {
    Display* connection = X11::display();
    int major = 0;
    int minor = 0;
    // Leaves recording false, which count() reports as -1.
    if (!data || !XRecordQueryVersion(connection, &major, &minor))
        return;
    // Never mapped, so it does not show. It serves twice: its id names this process's connection
    // to RECORD, and the request that ends a count names it.
    marker = XCreateSimpleWindow(connection, X11::rootWindow(), 0, 0, 1, 1, 0, 0, 0);
    XRecordRange* range = XRecordAllocRange();
    range->core_requests.first = X_UngrabKey;
    range->core_requests.last = X_UngrabKey;
    // A resource names the client that made it.
    XRecordClientSpec client = marker;
    context = XRecordCreateContext(connection, 0, &client, 1, &range, 1);
    XFree(range);
    // The context must exist before the other connection enables it, and the server keeps no order
    // between two connections without a round trip.
    XSync(connection, False);
    // Returns at once. The callback runs later, from inside XRecordProcessReplies, wherever this
    // class calls that.
    XRecordEnableContextAsync(
        data, context,
        [](XPointer self, XRecordInterceptData* recorded) {
            auto* watch = reinterpret_cast<KeyUngrabs*>(self);
            if (recorded->category == XRecordStartOfData)
                watch->recording = true;
            else if (recorded->category == XRecordFromClient &&
                     recorded->data_len * 4 >= sizeof(xUngrabKeyReq)) {
                // The length is counted in units of four bytes, so the 12 bytes of this request
                // need at least three. They are copied out so that nothing depends on the
                // alignment of the recorded data.
                xUngrabKeyReq request;
                std::memcpy(&request, recorded->data, sizeof request);
                if (request.grabWindow == watch->marker)
                    watch->markerSeen = true;
                else
                    ++watch->ungrabs;
            }
            // Done for each category, used or not, since the callback owns what it is handed.
            XRecordFreeData(recorded);
        },
        reinterpret_cast<XPointer>(this));
    // The server records only once it has enabled the context, which it may do after requests
    // that came in meanwhile over the other connection: wait until it says it has.
    XFlush(data);
    // The condition itself reads the data connection, so each poll can bring in the start notice
    // that sets recording.
    RealDesktop::waitFor([this] {
        XRecordProcessReplies(data);
        return recording;
    });
}

KeyUngrabs::~KeyUngrabs() {
    Display* connection = X11::display();
    if (context) {
        // Goes over the main connection, as the data connection is taken up by the recording. The
        // round trip makes sure it has been stopped before the last replies are read and the
        // context is freed.
        XRecordDisableContext(connection, context);
        XSync(connection, False);
        XRecordProcessReplies(data);
        XRecordFreeContext(connection, context);
    }
    if (marker)
        XDestroyWindow(connection, marker);
    XFlush(connection);
    if (data)
        XCloseDisplay(data);
}

int KeyUngrabs::count() {
    if (!recording)
        return -1;
    // A grab taken again is queued on the main loop; once it has run, the marker follows its
    // requests on the same connection.
    QCoreApplication::sendPostedEvents();
    // Still true from an earlier count, which would end this one before its own marker came.
    markerSeen = false;
    // Nothing is grabbed on the marker window, so this releases nothing. Requests of one
    // connection are handled in order, so the ungrabs sent before it are recorded before it.
    XUngrabKey(X11::display(), AnyKey, AnyModifier, marker);
    // The server passes on what it recorded when it next writes to a client; a request without a
    // reply writes nothing, so a round trip follows it.
    XSync(X11::display(), False);
    const bool ended = RealDesktop::waitFor([this] {
        XRecordProcessReplies(data);
        return markerSeen;
    });
    // The total runs from the start and is not reset: two grabs let go, a count, one more and a
    // count give 2 and then 3. A marker that did not arrive gives -1, not a partial number.
    return ended ? ungrabs : -1;
}

namespace Keyboard {

// The key stays down for the server until release() is called with the same keycode. The flush
// sends the event now, as nothing else may be about to.
void press(unsigned int keycode) {
    XTestFakeKeyEvent(X11::display(), keycode, True, CurrentTime);
    XFlush(X11::display());
}

void release(unsigned int keycode) {
    XTestFakeKeyEvent(X11::display(), keycode, False, CurrentTime);
    XFlush(X11::display());
}

// Gives 0 for a keysym that the current layout does not have.
unsigned int keycode(const char* keysymName) {
    return XKeysymToKeycode(X11::display(), XStringToKeysym(keysymName));
}

} // namespace Keyboard

namespace {
QString peerProgram() {
    return qEnvironmentVariable("QUILLET_CLIPBOARD_PEER");
}
} // namespace

// Passes each format as a name followed by its bytes in hex, because an argument cannot hold a
// NUL: "theirs" goes as 746865697273. Returning does not mean the peer owns anything yet;
// waitUntilOwning() tells that.
ClipboardPeer::ClipboardPeer(const ClipboardFormats& formats, QClipboard::Mode mode) {
    QStringList arguments{mode == QClipboard::Clipboard ? QStringLiteral("own")
                                                        : QStringLiteral("own-selection")};
    for (const auto& [format, bytes] : formats)
        arguments << format << QString::fromLatin1(bytes.toHex());
    process.start(peerProgram(), arguments);
}

// Closing its input asks the peer to end, and it is killed if it does not. A frozen peer cannot
// react, so thaw it first.
ClipboardPeer::~ClipboardPeer() {
    process.closeWriteChannel();
    if (!process.waitForFinished())
        process.kill();
}

bool ClipboardPeer::waitUntilOwning() {
    // The first line of output is the sign. It is left unread, so a later call returns at once.
    return RealDesktop::waitFor([this] { return process.canReadLine(); });
}

void ClipboardPeer::freeze() {
    ::kill(pid_t(process.processId()), SIGSTOP);
}

void ClipboardPeer::thaw() {
    ::kill(pid_t(process.processId()), SIGCONT);
}

QStringList formatsOf(const ClipboardFormats& formats) {
    QStringList names;
    for (const auto& entry : formats)
        names << entry.first;
    return names;
}

ClipboardFormats ClipboardPeer::read(const QStringList& formats) {
    QProcess reader;
    reader.start(peerProgram(), QStringList{QStringLiteral("read")} + formats);
    // The reader may ask Quillet, which must keep serving while it waits.
    waitUntilEnded(reader);
    ClipboardFormats served;
    // Each line is a format, a space and hex. The empty piece after the last newline has no space
    // and is skipped, while a format served with no bytes is kept as empty.
    for (const QByteArray& line : reader.readAllStandardOutput().split('\n'))
        if (const qsizetype space = line.indexOf(' '); space > 0)
            served[QString::fromLatin1(line.left(space))] =
                QByteArray::fromHex(line.mid(space + 1));
    return served;
}

void PrintTo(const RawTarget& target, std::ostream* out) {
    *out << target.target.toStdString() << " (" << target.type.toStdString() << ", "
         << target.bytes.size() << " bytes)";
}

namespace RawClipboard {

QString program() {
    return qEnvironmentVariable("QUILLET_RAW_CLIPBOARD");
}

// Unlike the map of ClipboardPeer::read, the vector keeps the order of the targets and any
// repeats, so comparing two reads compares those too.
std::vector<RawTarget> read(double after) {
    QProcess reader;
    reader.start(program(),
                 {QStringLiteral("read"), QStringLiteral("--after"), QString::number(after)});
    // The owner may be this process, which must keep serving while it waits.
    waitUntilEnded(reader);
    std::vector<RawTarget> served;
    for (const QByteArray& line : reader.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Splitting keeps empty fields, so a target without bytes still has three; blank lines do
        // not and are passed over.
        if (fields.size() == 3)
            served.push_back({QString::fromLatin1(fields[0]), QString::fromLatin1(fields[1]),
                              QByteArray::fromHex(fields[2])});
    }
    return served;
}

} // namespace RawClipboard

RawOwner::RawOwner(const QStringList& arguments) {
    process.start(RawClipboard::program(), QStringList{QStringLiteral("own")} + arguments);
}

RawOwner::~RawOwner() {
    // A stopped process would not notice its input closing; for one that is running this has no
    // effect.
    thaw();
    process.closeWriteChannel();
    if (!process.waitForFinished(patienceMilliseconds))
        process.kill();
    // After a kill, waits until the process is really gone; returns at once if it had already
    // ended.
    process.waitForFinished();
}

bool RawOwner::waitUntilOwning() {
    return RealDesktop::waitFor([this] { return process.canReadLine(); });
}

void RawOwner::freeze() {
    ::kill(pid_t(process.processId()), SIGSTOP);
}

void RawOwner::thaw() {
    ::kill(pid_t(process.processId()), SIGCONT);
}
