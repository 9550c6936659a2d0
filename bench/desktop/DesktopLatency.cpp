// How fast Quillet feels on a real desktop: the real `quillet` on the private desktop (Xvfb,
// openbox, a tray), answered at once by the Ollama stand-in, timed from the X events it causes.
//   hot key pressed (XTest) -> preview panel mapped and first drawn, through accessibility and
//                              through the copy fallback, in the GTK 3 test editor
//   hot key pressed (XTest) -> the editor reports the replaced text (replace at once), and
//                              whether the user's clipboard survived
//   the capture alone, run in this process as Quillet runs it, through accessibility
//   the yardsticks beside them, bound to the same hot key by bench/key-binder: the floor (a plain
//   window created beforehand, mapped and drawn, timed as the panel is) and the do-it-yourself
//   pipeline of bench/diy-polish (xdotool, xclip, curl to the same stand-in with the same body),
//   with and without its pause for the copy; each of Quillet's figures is also given as a ratio
//   to them
//   exec -> tray icon embedded and hot keys held
//   60 s idle after launch: CPU time, wakeups, resident memory; and memory after ten previews
//   10 s after a preview closed mid-stream: wakeups
//   1,000 Services calls at once: the longest wait for an answer, and memory afterwards
// Run through bench/desktop-latency, which sets up the desktop and the paths.

#include "Figures.h"
#include "ProcessUsage.h"
#include "WindowWatch.h"

#include "Platform/Linux/AccessibilityBus.h"
#include "Platform/Linux/AtspiDesktop.h"
#include "Platform/Linux/RealDesktop.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"
#include "Text/TextCapture.h"
#include "e2e/EndToEnd.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QTemporaryFile>
#include <QThread>

#include <X11/Xlib.h>
#include <dbus/dbus.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using EndToEndHelpers::usersClipboard;

const QString before = QStringLiteral("Dear team, ");
const QString selected = QStringLiteral("i has a apple");
const QString after = QStringLiteral(" - thanks");

// Quillet finishes starting up (the accessibility bus, the tray's messages) within this of its
// main loop starting; wakeups after it are timers.
constexpr std::chrono::seconds startUpTail{5};

// How long a rewrite streams into the card before the user closes it, and how long the hidden card
// is watched afterwards.
constexpr auto streaming = 1s;
constexpr std::chrono::seconds hiddenPeriod{10};

// How long the user takes between two presses, so that one flow has ended before the next starts.
constexpr auto pause = 300ms;

// The pause for the copy that do-it-yourself scripts usually take after their Ctrl+C.
constexpr double usualCopyWait = 0.1;

// The figures the ratios are given to.
const QString floorDrawn = QStringLiteral("floor: hot key -> pre-created plain window first drawn");
const QString floorMapped = QStringLiteral("floor: hot key -> pre-created plain window mapped");
const QString pipelineName =
    QStringLiteral("do-it-yourself pipeline: hot key -> text replaced, %1");
const QString pipelineWithPause = pipelineName.arg(QStringLiteral("0.1 s pause for the copy"));
const QString pipelineWithoutPause = pipelineName.arg(QStringLiteral("no pause"));

double millisecondsBetween(BenchClock::time_point start, BenchClock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Serves the event loop for `time`, for the user's pauses and the idle periods.
void serve(WindowWatch& watch, std::chrono::milliseconds time) {
    watch.waitUntil([] { return false; }, time);
}

void require(bool condition, const char* what) {
    if (!condition)
        throw std::runtime_error(what);
}

// Holds Control and Alt (and Shift) down, presses P and lets go; returns when P went down.
BenchClock::time_point pressHotKey(bool shift) {
    std::vector<unsigned int> modifiers{Keyboard::keycode("Control_L"), Keyboard::keycode("Alt_L")};
    if (shift)
        modifiers.push_back(Keyboard::keycode("Shift_L"));
    for (unsigned int modifier : modifiers)
        Keyboard::press(modifier);
    // The server has taken the modifiers before the clock starts.
    XSync(X11::display(), False);
    const BenchClock::time_point pressed = BenchClock::now();
    Keyboard::press(Keyboard::keycode("p"));
    Keyboard::release(Keyboard::keycode("p"));
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        Keyboard::release(*modifier);
    return pressed;
}

void pressEscape() {
    Keyboard::press(Keyboard::keycode("Escape"));
    Keyboard::release(Keyboard::keycode("Escape"));
}

// Closes the shown panel with Escape, pressed again should the panel not have had the focus yet.
void closePanel(WindowWatch& watch) {
    for (int attempt = 0; attempt < 5 && watch.panelShown(); ++attempt) {
        pressEscape();
        watch.waitUntil([&] { return !watch.panelShown(); }, 2s);
    }
    require(!watch.panelShown(), "the preview did not close on Escape");
}

// The time `condition` first held, once it does.
std::optional<BenchClock::time_point>
whenHolds(WindowWatch& watch, const std::function<bool()>& condition,
          WindowWatch::Asking asking = WindowWatch::Asking::afterEvents) {
    std::optional<BenchClock::time_point> seen;
    watch.waitUntil(
        [&] {
            if (condition())
                seen = BenchClock::now();
            return seen.has_value();
        },
        std::chrono::seconds(15), asking);
    return seen;
}

void prepare(TestEditor& editor) {
    require(editor.hold(before, selected, after), "the editor did not take the text");
    require(RealDesktop::waitForFrontmost(editor.processId()) != nullptr,
            "the editor did not come to the front");
}

// Milliseconds from the hot key to the panel mapped and first drawn; and from Quillet's log line
// of the capture done to the panel mapped, when Quillet's log is read.
struct PanelShown {
    double mapped;
    double drawn;
    std::optional<double> capturedToMapped;
};

// Ctrl+Alt+P in `editor` until the panel shows, then Escape.
PanelShown previewByHotKey(WindowWatch& watch, TestEditor& editor,
                           const QuilletProcess* quillet = nullptr) {
    prepare(editor);
    watch.forgetPanel();
    const qsizetype logged = quillet ? quillet->log().size() : 0;
    const BenchClock::time_point pressed = pressHotKey(false);
    require(watch.waitUntil([&] { return watch.panelDrawn().has_value(); }),
            "no preview panel was drawn");
    PanelShown shown{millisecondsBetween(pressed, *watch.panelMapped()),
                     millisecondsBetween(pressed, *watch.panelDrawn()), std::nullopt};
    if (const auto captured =
            quillet ? quillet->logArrival(QStringLiteral("Captured selection"), logged)
                    : std::nullopt)
        shown.capturedToMapped = millisecondsBetween(*captured, *watch.panelMapped());
    closePanel(watch);
    return shown;
}

// `runs` previews by hot key, a pause after each: the times the window was mapped and drawn.
struct PanelTimes {
    std::vector<double> mapped;
    std::vector<double> drawn;
    std::vector<double> capturedToMapped;
};
PanelTimes previewsByHotKey(WindowWatch& watch, TestEditor& editor, int runs,
                            const QuilletProcess* quillet = nullptr) {
    PanelTimes times;
    for (int run = 0; run < runs; ++run) {
        const PanelShown shown = previewByHotKey(watch, editor, quillet);
        times.mapped.push_back(shown.mapped);
        times.drawn.push_back(shown.drawn);
        if (shown.capturedToMapped)
            times.capturedToMapped.push_back(*shown.capturedToMapped);
        serve(watch, pause);
    }
    return times;
}

// `withinFloor`, when not 0, is the goal for the ratio of the panel drawn to the floor's. The
// part after the capture is Quillet's showing of the panel: its placing, the card's reset for
// the new preview, and the window manager's mapping, which the floor's window goes through too.
void measurePreviews(WindowWatch& watch, TestEditor& editor, const QuilletProcess& quillet,
                     int runs, Figures& figures, const QString& path, const Figures::Goal& goal,
                     const Figures::Goal& drawnGoal = {}, double withinFloor = 0) {
    const auto [mapped, drawn, capturedToMapped] = previewsByHotKey(watch, editor, runs, &quillet);
    figures.record(QStringLiteral("hot key -> preview panel mapped, %1").arg(path),
                   QStringLiteral("ms"), goal, mapped);
    figures.record(QStringLiteral("hot key -> preview panel first drawn, %1").arg(path),
                   QStringLiteral("ms"), drawnGoal, drawn, {{floorDrawn, withinFloor}});
    if (!capturedToMapped.empty())
        figures.record(
            QStringLiteral("  of it: capture done (its log line) -> panel mapped, %1").arg(path),
            QStringLiteral("ms"), {}, capturedToMapped, {{floorMapped}});
}

bool usersClipboardIsBack() {
    return ClipboardPeer::read(formatsOf(usersClipboard)) == usersClipboard;
}

// Presses `shift` + the hot key in `editor` `runs` times, each with the user's clipboard taken
// anew: the times until the editor showed the rewrite, and how often the clipboard was not the
// user's then.
struct Replacements {
    std::vector<double> times;
    int clipboardsLost = 0;
};
Replacements timeReplacements(WindowWatch& watch, TestEditor& editor, int runs, bool shift) {
    const QString replaced = before + EndToEndHelpers::reply + after;
    Replacements result;
    for (int run = 0; run < runs; ++run) {
        ClipboardPeer owner(usersClipboard);
        require(owner.waitUntilOwning(), "the clipboard peer did not take the clipboard");
        prepare(editor);
        const BenchClock::time_point pressed = pressHotKey(shift);
        const std::optional<BenchClock::time_point> done =
            whenHolds(watch, [&] { return editor.text() == replaced; });
        require(done.has_value(), "the text was not replaced");
        result.times.push_back(millisecondsBetween(pressed, *done));
        result.clipboardsLost += usersClipboardIsBack() ? 0 : 1;
        serve(watch, pause);
    }
    return result;
}

QString clipboardNote(const QString& who, const Replacements& replacements) {
    return QStringLiteral("%1: lost the user's clipboard %2 of %3 times")
        .arg(who)
        .arg(replacements.clipboardsLost)
        .arg(replacements.times.size());
}

void measureInstant(WindowWatch& watch, TestEditor& editor, int runs, Figures& figures) {
    const Replacements replacements = timeReplacements(watch, editor, runs, true);
    const QString name = QStringLiteral("hot key -> text replaced, replace at once, accessibility");
    figures.record(name, QStringLiteral("ms"), {40, QStringLiteral("under 40 ms")},
                   replacements.times, {{pipelineWithoutPause, 1.0 / 3}, {pipelineWithPause}});
    figures.note(clipboardNote(QStringLiteral("Quillet, replace at once"), replacements));
}

// One call to `application` on libatspi's own connection to it, which the capture's calls take.
void pingOnOwnConnection(AtspiAccessible* application) {
    const AtspiApplication* peer = ATSPI_OBJECT(application)->app;
    const std::unique_ptr<DBusMessage, decltype(&dbus_message_unref)> call(
        dbus_message_new_method_call(peer->bus_name, "/", "org.freedesktop.DBus.Peer", "Ping"),
        &dbus_message_unref);
    const std::unique_ptr<DBusMessage, decltype(&dbus_message_unref)> reply(
        dbus_connection_send_with_reply_and_block(peer->bus, call.get(), 1000, nullptr),
        &dbus_message_unref);
    require(reply != nullptr, "the editor did not answer a ping");
}

// The capture alone, timed in this process as Quillet runs it: the selection of `editor`, in
// front, read through accessibility, after a pass of the main loop as after the hot key's. The
// first follows the connection to the bus; the later ones find the focused object kept from the
// focus events. Where the time goes: each step of it timed on its own after it, and the floor,
// one call to the editor on the connection the capture's calls take (and over the bus).
void measureCapture(TestEditor& editor, int runs, Figures& figures) {
    Accessibility& accessibility = Platform::accessibility();
    require(accessibility.isProcessTrusted(), "the accessibility bus did not answer");
    const AtspiRef application = AtspiDesktop::application(editor.processId());
    require(application && ATSPI_OBJECT(application.get())->app,
            "the editor is not on the accessibility bus");
    const QString busName = QString::fromUtf8(ATSPI_OBJECT(application.get())->app->bus_name);
    std::vector<double> times;
    std::map<QString, std::vector<double>> steps;
    const auto timed = [&steps](const QString& step, const std::function<void()>& work) {
        const BenchClock::time_point start = BenchClock::now();
        work();
        steps[step].push_back(millisecondsBetween(start, BenchClock::now()));
    };
    const QString floorName =
        QStringLiteral("floor: one call to the editor on libatspi's connection (Peer.Ping)");
    const QString busCall =
        QStringLiteral("one call to the editor over the accessibility bus (Peer.Ping)");
    for (int run = 0; run <= runs; ++run) {
        prepare(editor);
        QCoreApplication::processEvents();
        const BenchClock::time_point start = BenchClock::now();
        const std::optional<QString> text = TextCapture().currentSelection();
        times.push_back(millisecondsBetween(start, BenchClock::now()));
        require(text == selected, "the capture did not read the selection");
        if (run == 0)
            continue;
        // Asked anew, not answered from the capture's pass.
        QCoreApplication::processEvents();
        timed(QStringLiteral("of it: the application in front"),
              [] { Platform::workspace().frontmostApplication(); });
        ElementHandle focused;
        timed(QStringLiteral("of it: the focused object"),
              [&] { focused = accessibility.focusedElement(); });
        // One exchange with the editor answers all three.
        timed(QStringLiteral("of it: AXSelectedText, AXSelectedTextRange and AXValue"), [&] {
            for (const char* attribute : {"AXSelectedText", "AXSelectedTextRange", "AXValue"})
                accessibility.copyAttributeValue(focused, QString::fromLatin1(attribute));
        });
        timed(QStringLiteral("the walk it makes no more: active window and focus search"), [] {
            if (const AtspiRef window = AtspiDesktop::activeWindow())
                AtspiDesktop::focusedIn(window.get());
        });
        timed(floorName, [&] { pingOnOwnConnection(application.get()); });
        timed(busCall, [&] {
            AccessibilityBus::connection().call(QDBusMessage::createMethodCall(
                busName, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"),
                QStringLiteral("Ping")));
        });
    }
    const QString name = QStringLiteral("capture over AT-SPI (GTK 3 entry, timed in process)%1");
    figures.record(name.arg(QStringLiteral(", first")), QStringLiteral("ms"), {}, {times.front()});
    times.erase(times.begin());
    figures.record(name.arg(QString()), QStringLiteral("ms"), {3, QStringLiteral("under 3 ms")},
                   times, {{floorName}});
    for (auto& [step, samples] : steps)
        if (step.startsWith(QLatin1String("of it")))
            figures.record(QStringLiteral("  ") + step, QStringLiteral("ms"), {},
                           std::move(samples));
    for (auto& [step, samples] : steps)
        if (!step.startsWith(QLatin1String("of it")) && step != floorName)
            figures.record(step, QStringLiteral("ms"), {}, std::move(samples));
    figures.record(floorName, QStringLiteral("ms"), {}, std::move(steps[floorName]));
}

// A yardstick bound to the hot key by bench/key-binder, for as long as it lives.
class KeyBinder {
public:
    explicit KeyBinder(const QStringList& arguments) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(qEnvironmentVariable("QUILLET_KEY_BINDER"), arguments);
        require(process.waitForReadyRead(15000) && process.readLine().trimmed() == "ready",
                "the key binder did not take the hot key");
    }
    ~KeyBinder() {
        process.terminate();
        process.waitForFinished();
    }
    KeyBinder(const KeyBinder&) = delete;
    KeyBinder& operator=(const KeyBinder&) = delete;

    long processId() const { return long(process.processId()); }

private:
    QProcess process;
};

void measureFloor(WindowWatch& watch, TestEditor& editor, int runs, Figures& figures) {
    KeyBinder binder({QStringLiteral("--window")});
    watch.follow(binder.processId());
    const PanelTimes floor = previewsByHotKey(watch, editor, runs);
    figures.record(floorMapped, QStringLiteral("ms"), {}, floor.mapped);
    figures.record(floorDrawn, QStringLiteral("ms"), {}, floor.drawn);
}

// The Ollama stand-in of the end-to-end tests on its own, answering as it answers Quillet.
class StandIn {
public:
    StandIn() {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(qEnvironmentVariable("QUILLET_E2E") + QStringLiteral("/ollama-standin"),
                      {QStringLiteral("--reply"), EndToEndHelpers::reply});
        require(process.waitForReadyRead(15000), "the Ollama stand-in did not start");
        port = QString::fromLatin1(process.readLine().trimmed());
    }
    ~StandIn() {
        process.kill();
        process.waitForFinished();
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    QString generateURL() const {
        return QStringLiteral("http://127.0.0.1:%1/api/generate").arg(port);
    }

private:
    QProcess process;
    QString port;
};

// bench/diy-polish on the hot key, sending `body` (the request Quillet sent), with and without
// its pause for the copy.
void measurePipeline(WindowWatch& watch, TestEditor& editor, int runs, const QByteArray& body,
                     Figures& figures) {
    StandIn standIn;
    QTemporaryFile bodyFile;
    require(bodyFile.open() && bodyFile.write(body) == body.size() && bodyFile.flush(),
            "the request body could not be written");
    for (const auto& [wait, name] :
         {std::pair{usualCopyWait, pipelineWithPause}, std::pair{0.0, pipelineWithoutPause}}) {
        KeyBinder binder({QStringLiteral("--run"), qEnvironmentVariable("QUILLET_DIY_POLISH"),
                          standIn.generateURL(), bodyFile.fileName(), QString::number(wait)});
        const Replacements replacements = timeReplacements(watch, editor, runs, false);
        figures.record(name, QStringLiteral("ms"), {}, replacements.times);
        figures.note(clipboardNote(name, replacements));
    }
}

// Follows `quillet` until its icon is in the tray and its main loop serves events. It takes its
// hot keys in the same turn that shows the icon, before that loop starts, so they are held by then
// (and checked); asking for the keys any sooner would take them for an instant, and Quillet's own
// grab could fail.
void waitUntilServing(WindowWatch& watch, const QuilletProcess& quillet) {
    watch.follow(quillet.processId());
    require(watch.waitUntil([&] { return watch.trayIconEmbedded().has_value(); }),
            "the tray icon was not embedded");
    require(watch.waitUntil(
                [&] {
                    watch.pingTrayIcon();
                    return watch.trayIconAnswered().has_value();
                },
                std::chrono::seconds(15), WindowWatch::Asking::everyMillisecond),
            "quillet's main loop did not answer a ping");
    require(QuilletProcess::holdsHotKeys(), "quillet does not hold its hot keys");
}

// Runs `measure` with `quillet`, and prints its log should the measure fail.
void showingLog(const QuilletProcess& quillet, const std::function<void()>& measure) {
    try {
        measure();
    } catch (...) {
        std::fprintf(stderr, "quillet's log:\n%s", qPrintable(quillet.log()));
        throw;
    }
}

// Opens the preview from the D-Bus entry and closes it with Escape.
void previewOverDBus(WindowWatch& watch, const QuilletProcess& quillet) {
    watch.forgetPanel();
    require(EndToEndHelpers::callPolishText(quillet, selected), "the D-Bus entry did not answer");
    require(watch.waitUntil([&] { return watch.panelDrawn().has_value(); }),
            "no preview panel was drawn");
    closePanel(watch);
}

// The first preview of each launch, which builds the card: hot key to panel drawn.
void measureFirstPreviews(WindowWatch& watch, int runs, Figures& figures) {
    TestEditor editor(TestEditor::Kind::gtk3Entry);
    require(editor.waitUntilReady(), "the GTK 3 editor did not start");
    std::vector<double> drawn;
    std::vector<double> capturedToMapped;
    for (int run = 0; run < runs; ++run) {
        QuilletProcess quillet;
        waitUntilServing(watch, quillet);
        showingLog(quillet, [&] {
            const PanelShown shown = previewByHotKey(watch, editor, &quillet);
            drawn.push_back(shown.drawn);
            if (shown.capturedToMapped)
                capturedToMapped.push_back(*shown.capturedToMapped);
        });
    }
    figures.record(
        QStringLiteral("hot key -> preview panel first drawn, first after launch, accessibility"),
        QStringLiteral("ms"), {60, QStringLiteral("under 60 ms")}, drawn, {{floorDrawn}});
    if (!capturedToMapped.empty())
        figures.record(QStringLiteral("  of it: capture done (its log line) -> panel mapped"),
                       QStringLiteral("ms"), {}, capturedToMapped);
}

// Quillet's hot keys, then the yardsticks on the same keys once it has quit.
void measureHotKeys(WindowWatch& watch, int runs, Figures& figures) {
    measureFirstPreviews(watch, runs, figures);
    QByteArray body;
    {
        QuilletProcess quillet;
        waitUntilServing(watch, quillet);
        showingLog(quillet, [&] {
            // The first preview builds the card; these measure every later one.
            previewOverDBus(watch, quillet);
            serve(watch, pause);
            {
                TestEditor editor(TestEditor::Kind::gtk3Entry);
                require(editor.waitUntilReady(), "the GTK 3 editor did not start");
                measurePreviews(
                    watch, editor, quillet, runs, figures, QStringLiteral("accessibility, GTK 3"),
                    {50, QStringLiteral("under 50 ms")}, {17, QStringLiteral("under 17 ms")}, 2);
                measureInstant(watch, editor, runs, figures);
                body = quillet.requests().value(quillet.requestCount() - 1);
            }
            EditorWith editor(TestEditor::Kind::gtk3Entry, "NO_AT_BRIDGE");
            require(editor->waitUntilReady(), "the GTK 3 editor did not start");
            measurePreviews(watch, *editor, quillet, runs, figures,
                            QStringLiteral("copy fallback, GTK 3"),
                            {250, QStringLiteral("under 250 ms")});
        });
    }
    TestEditor editor(TestEditor::Kind::gtk3Entry);
    require(editor.waitUntilReady(), "the GTK 3 editor did not start");
    measureFloor(watch, editor, runs, figures);
    measurePipeline(watch, editor, runs, body, figures);
}

// The capture alone, with Quillet running beside it as during a preview.
void measureCaptures(WindowWatch& watch, int runs, Figures& figures) {
    QuilletProcess quillet;
    waitUntilServing(watch, quillet);
    TestEditor editor(TestEditor::Kind::gtk3Entry);
    require(editor.waitUntilReady(), "the GTK 3 editor did not start");
    measureCapture(editor, runs, figures);
}

void measureLaunch(WindowWatch& watch, int runs, Figures& figures) {
    std::vector<double> serving;
    std::vector<double> embedded;
    for (int run = 0; run < runs; ++run) {
        QuilletProcess quillet;
        waitUntilServing(watch, quillet);
        serving.push_back(millisecondsBetween(quillet.startedAt(), *watch.trayIconAnswered()));
        embedded.push_back(millisecondsBetween(quillet.startedAt(), *watch.trayIconEmbedded()));
    }
    figures.record(QStringLiteral("launch -> tray icon embedded and hot keys held"),
                   QStringLiteral("ms"), {200, QStringLiteral("under 200 ms")}, serving);
    figures.record(QStringLiteral("launch -> tray icon embedded"), QStringLiteral("ms"), {},
                   embedded);
}

double megabytes(long kibibytes) {
    return double(kibibytes) / 1024;
}

// A burst of Services calls sent at once, as a broken key binder would send them, each with a text
// of its own. Per launch: the longest the main thread kept the entry waiting (the longest gap
// between two answers, or before the first), and the resident memory once the preview shows the
// last text and has closed, above the figure after one preview.
void measureBurst(WindowWatch& watch, int runs, int calls, Figures& figures) {
    std::vector<double> longestWait;
    std::vector<double> growth;
    for (int run = 0; run < runs; ++run) {
        QuilletProcess quillet;
        waitUntilServing(watch, quillet);
        showingLog(quillet, [&] {
            previewOverDBus(watch, quillet); // Qt Quick is loaded by then
            serve(watch, pause);
            const long before = ProcessUsage::of(quillet.processId()).residentKiB;
            require(EndToEndHelpers::callPolishText(quillet, selected),
                    "the D-Bus entry did not answer");
            require(watch.waitUntil([&] { return watch.panelDrawn().has_value(); }),
                    "no preview panel was drawn");
            closePanel(watch);

            QDBusConnection bus = QDBusConnection::sessionBus();
            std::vector<BenchClock::time_point> answers;
            std::vector<std::unique_ptr<QDBusPendingCallWatcher>> pending;
            const BenchClock::time_point sent = BenchClock::now();
            for (int call = 1; call <= calls; ++call) {
                QDBusMessage message = QDBusMessage::createMethodCall(
                    QStringLiteral("app.quillet.Quillet"), QStringLiteral("/app/quillet/Quillet"),
                    QStringLiteral("app.quillet.Quillet"), QStringLiteral("polishText"));
                message << QStringLiteral("burst call %1: ").arg(call) + selected;
                message.setAutoStartService(false);
                pending.push_back(
                    std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(message, 60000)));
                QObject::connect(pending.back().get(), &QDBusPendingCallWatcher::finished,
                                 [&] { answers.push_back(BenchClock::now()); });
            }
            require(watch.waitUntil([&] { return int(answers.size()) == calls; }, 60s),
                    "the D-Bus entry did not answer every call");
            double longest = millisecondsBetween(sent, answers.front());
            for (std::size_t i = 1; i < answers.size(); ++i)
                longest = std::max(longest, millisecondsBetween(answers[i - 1], answers[i]));
            longestWait.push_back(longest);
            require(DesktopWindows::waitForAccessible(quillet.processId(),
                                                      QStringLiteral("burst call %1: ").arg(calls) +
                                                          selected)
                        .has_value(),
                    "the preview did not show the last call's text");
            closePanel(watch);
            serve(watch, pause);
            growth.push_back(megabytes(ProcessUsage::of(quillet.processId()).residentKiB - before));
        });
    }
    figures.record(
        QStringLiteral("%1 Services calls at once: longest wait for an answer").arg(calls),
        QStringLiteral("ms"), {100, QStringLiteral("under 100 ms")}, longestWait);
    figures.record(QStringLiteral("%1 Services calls at once: resident memory after, above the "
                                  "figure after one preview")
                       .arg(calls),
                   QStringLiteral("MB"), {10, QStringLiteral("within 10 MB")}, growth);
}

void printThreads(const std::map<long, ThreadUsage>& threads) {
    for (const auto& [id, thread] : threads)
        std::fprintf(stderr, "  thread %ld %-16s %8.3f ms CPU, %ld wakeups, %ld preemptions\n", id,
                     qPrintable(thread.name), double(thread.cpuNanoseconds) / 1e6, thread.wakeups,
                     thread.preemptions);
}

// What the hidden card does once a preview closed while its rewrite still streamed in: the
// process's wakeups over `hiddenPeriod`, counted from a pause after the panel closed.
void measureHiddenCard(WindowWatch& watch, int runs, Figures& figures) {
    // A rewrite that takes far longer than the measure to stream in.
    const QuilletProcess::Reply slow{
        QStringLiteral("The polished text, word by word. ").repeated(50), 100, 4};
    std::vector<double> wakeups;
    for (int run = 0; run < runs; ++run) {
        QuilletProcess quillet(slow);
        waitUntilServing(watch, quillet);
        showingLog(quillet, [&] {
            watch.forgetPanel();
            require(EndToEndHelpers::callPolishText(quillet, selected),
                    "the D-Bus entry did not answer");
            require(watch.waitUntil([&] { return watch.panelDrawn().has_value(); }),
                    "no preview panel was drawn");
            require(watch.waitUntil([&] { return quillet.requestCount() > 0; }),
                    "the stand-in was not asked for the rewrite");
            serve(watch, streaming); // a few of its pieces shown
            closePanel(watch);
            serve(watch, pause);
            const ProcessUsage closed = ProcessUsage::of(quillet.processId());
            serve(watch, hiddenPeriod);
            const std::map<long, ThreadUsage> threads =
                ProcessUsage::of(quillet.processId()).since(closed);
            std::fprintf(stderr, "hidden card, run %d:\n", run + 1);
            printThreads(threads);
            double count = 0;
            for (const auto& [id, thread] : threads)
                count += double(thread.wakeups);
            wakeups.push_back(count);
        });
    }
    figures.record(QStringLiteral("wakeups in %1 s after a preview closed mid-stream")
                       .arg(hiddenPeriod.count()),
                   QStringLiteral(""), {0, QStringLiteral("none")}, wakeups);
}

void measureIdle(WindowWatch& watch, int runs, int seconds, Figures& figures) {
    struct Run {
        double cpuPercent;
        double scheduledMilliseconds;
        double startUpWakeups;
        double wakeups;
        double resident;
        double anonymous;
        double afterOne;
        double afterTen;
        double laterGrowth;
    };
    std::vector<Run> results;
    for (int run = 0; run < runs; ++run) {
        QuilletProcess quillet;
        waitUntilServing(watch, quillet);
        const ProcessUsage start = ProcessUsage::of(quillet.processId());
        serve(watch, startUpTail);
        const ProcessUsage settled = ProcessUsage::of(quillet.processId());
        serve(watch, std::chrono::seconds(seconds) - startUpTail);
        const ProcessUsage idle = ProcessUsage::of(quillet.processId());
        std::fprintf(stderr, "idle run %d, the first %lld s:\n", run + 1,
                     (long long)startUpTail.count());
        printThreads(settled.since(start));
        std::fprintf(stderr, "the rest:\n");
        const std::map<long, ThreadUsage> threads = idle.since(settled);
        printThreads(threads);
        Run result{};
        result.cpuPercent = (idle.cpuSeconds - start.cpuSeconds) / seconds * 100;
        for (const auto& [id, thread] : idle.since(start))
            result.scheduledMilliseconds += double(thread.cpuNanoseconds) / 1e6;
        for (const auto& [id, thread] : settled.since(start))
            result.startUpWakeups += double(thread.wakeups);
        for (const auto& [id, thread] : threads)
            result.wakeups += double(thread.wakeups);
        result.resident = megabytes(idle.residentKiB);
        result.anonymous = megabytes(idle.anonymousKiB);
        for (int preview = 0; preview < 10; ++preview) {
            previewOverDBus(watch, quillet);
            serve(watch, pause);
            if (preview == 0)
                result.afterOne = megabytes(ProcessUsage::of(quillet.processId()).residentKiB);
        }
        result.afterTen = megabytes(ProcessUsage::of(quillet.processId()).residentKiB);
        results.push_back(result);
    }
    if (results.empty())
        return;
    const auto figure = [&](const QString& name, const QString& unit, const Figures::Goal& goal,
                            double Run::*field) {
        std::vector<double> samples;
        for (const Run& result : results)
            samples.push_back(result.*field);
        figures.record(name, unit, goal, samples);
    };
    const QString idle = QStringLiteral("idle %1 s after launch: ").arg(seconds);
    figure(idle + QStringLiteral("CPU (utime+stime, /proc/PID/stat)"), QStringLiteral("%"),
           {0, QStringLiteral("0 %")}, &Run::cpuPercent);
    figure(idle + QStringLiteral("CPU time (schedstat, all threads)"), QStringLiteral("ms"), {},
           &Run::scheduledMilliseconds);
    figure(idle + QStringLiteral("wakeups in the first %1 s").arg(startUpTail.count()),
           QStringLiteral(""), {}, &Run::startUpWakeups);
    figure(idle + QStringLiteral("wakeups after that"), QStringLiteral(""),
           {0, QStringLiteral("none (no timers firing)")}, &Run::wakeups);
    figure(idle + QStringLiteral("resident memory (VmRSS)"), QStringLiteral("MB"),
           {35, QStringLiteral("under 35 MB")}, &Run::resident);
    figure(idle + QStringLiteral("of it anonymous (RssAnon)"), QStringLiteral("MB"), {},
           &Run::anonymous);
    figure(QStringLiteral("resident memory after one preview"), QStringLiteral("MB"), {},
           &Run::afterOne);
    figure(QStringLiteral("resident memory after ten previews"), QStringLiteral("MB"),
           {56, QStringLiteral("under 56 MB")}, &Run::afterTen);
    for (Run& result : results) {
        result.laterGrowth = result.afterTen - result.afterOne;
        result.afterTen -= result.resident;
    }
    figure(QStringLiteral("resident memory after ten previews, above the idle figure"),
           QStringLiteral("MB"), {5, QStringLiteral("within 5 MB")}, &Run::afterTen);
    figure(QStringLiteral("resident memory after ten previews, above the one after the first"),
           QStringLiteral("MB"), {}, &Run::laterGrowth);
}

QString load() {
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    return loadavg.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(loadavg.readAll()).section(QLatin1Char(' '), 0, 2)
               : QStringLiteral("unknown");
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("How fast Quillet feels on a real desktop."));
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Presses and launches of each kind (10)."),
                                  QStringLiteral("count"), QStringLiteral("10"));
    const QCommandLineOption idleRuns(QStringLiteral("idle-runs"),
                                      QStringLiteral("Idle periods, each in a new launch (3)."),
                                      QStringLiteral("count"), QStringLiteral("3"));
    const QCommandLineOption idleSeconds(QStringLiteral("idle-seconds"),
                                         QStringLiteral("Length of one idle period (60)."),
                                         QStringLiteral("seconds"), QStringLiteral("60"));
    const QCommandLineOption burstCalls(QStringLiteral("burst-calls"),
                                        QStringLiteral("Services calls in one burst (1000)."),
                                        QStringLiteral("count"), QStringLiteral("1000"));
    const QCommandLineOption only(
        QStringLiteral("only"),
        QStringLiteral("Measure one kind: launch, hotkeys, capture, idle, hidden, burst."),
        QStringLiteral("kind"));
    parser.addOptions({runs, idleRuns, idleSeconds, burstCalls, only});
    parser.process(application);

    // The programs the harness runs (gdbus) write to standard output too: that goes with the
    // progress, and the table alone to where standard output went.
    FILE* table = fdopen(dup(STDOUT_FILENO), "w");
    dup2(STDERR_FILENO, STDOUT_FILENO);
    const QString loadBefore = load();
    Figures figures;
    try {
        RealDesktop desktop;
        WindowWatch watch;
        ClipboardPeer owner(usersClipboard);
        require(owner.waitUntilOwning(), "the clipboard peer did not take the clipboard");
        const auto measuring = [&](const char* kind) {
            return !parser.isSet(only) || parser.value(only) == QLatin1String(kind);
        };
        if (measuring("launch"))
            measureLaunch(watch, parser.value(runs).toInt(), figures);
        if (measuring("hotkeys"))
            measureHotKeys(watch, parser.value(runs).toInt(), figures);
        if (measuring("capture"))
            measureCaptures(watch, parser.value(runs).toInt(), figures);
        if (measuring("idle"))
            measureIdle(watch, parser.value(idleRuns).toInt(), parser.value(idleSeconds).toInt(),
                        figures);
        if (measuring("hidden"))
            measureHiddenCard(watch, parser.value(idleRuns).toInt(), figures);
        if (measuring("burst"))
            measureBurst(watch, parser.value(idleRuns).toInt(), parser.value(burstCalls).toInt(),
                         figures);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "desktop-latency: %s\n", failure.what());
        figures.print(table);
        return 1;
    }
    std::fprintf(table, "%d CPUs, load average %s before, %s after\n", QThread::idealThreadCount(),
                 qPrintable(loadBefore), qPrintable(load()));
    figures.print(table);
    return 0;
}
