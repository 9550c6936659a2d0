#pragma once
// An X client of its own that watches one process's windows, timestamping each X event the moment
// it arrives: the preview panel mapped and its first pixels drawn, the panel gone again, and the
// tray icon embedded in the system tray. It reads its connection whenever the Qt event loop finds
// it readable, so a wait that serves that loop sees an event within a fraction of a millisecond.

#include <QSocketNotifier>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

typedef struct _XDisplay Display;

using BenchClock = std::chrono::steady_clock;

class WindowWatch {
public:
    WindowWatch();
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // Watches the windows of process `pid` from now on, forgetting what was seen before.
    void follow(long pid);

    // When the process's preview panel (its utility window) was last mapped, and when it first
    // drew into it after that; unset until then.
    std::optional<BenchClock::time_point> panelMapped() const { return mapped; }
    std::optional<BenchClock::time_point> panelDrawn() const { return drawn; }
    bool panelShown() const { return panel != 0; }
    // Forgets the panel's last map and draw, before the next press.
    void forgetPanel();
    // When the process's tray icon was embedded in the tray.
    std::optional<BenchClock::time_point> trayIconEmbedded() const { return embedded; }
    // Asks the embedded icon's window for a _NET_WM_PING answer, which its process's main loop
    // gives once it serves events; when the first answer came.
    void pingTrayIcon();
    std::optional<BenchClock::time_point> trayIconAnswered() const { return answered; }

    // Serves the Qt event loop until `condition` holds, at most `patience`; false when it did not.
    // The condition is asked after each event, and every millisecond too when it can turn true
    // without one.
    enum class Asking { afterEvents, everyMillisecond };
    bool waitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds patience = std::chrono::seconds(15),
                   Asking asking = Asking::afterEvents);

private:
    void read();
    void handle(const union _XEvent& event, BenchClock::time_point arrived);
    void watch(unsigned long window, BenchClock::time_point arrived);
    void panelMappedAt(unsigned long window, BenchClock::time_point arrived);
    bool isOurs(unsigned long window) const;
    bool isPanel(unsigned long window) const;
    bool isTrayIcon(unsigned long window) const;

    Display* connection;
    unsigned long root = 0;
    int damageEventBase = 0;
    std::unique_ptr<QSocketNotifier> readable;
    long pid = 0;
    unsigned long panel = 0;
    unsigned long panelDamage = 0;
    std::optional<BenchClock::time_point> mapped;
    std::optional<BenchClock::time_point> drawn;
    unsigned long trayIcon = 0;
    std::optional<BenchClock::time_point> embedded;
    std::optional<BenchClock::time_point> answered;
};
