#pragma once
// KWin gives a Wayland client no way to keep a window above the others, and ignores the toolkit's
// stay-on-top hint. A script of KWin's own, loaded over D-Bus for this session, keeps Quillet's
// preview panel above (it knows the panel by Quillet's process and the panel's title), and is
// unloaded again when Quillet quits; the user's window rules are left alone. Where KWin is not on
// the session bus this does nothing, and it loads the script if KWin comes later.

#include <QDBusServiceWatcher>
#include <QTemporaryFile>

class KWinPanelAbove {
public:
    KWinPanelAbove();
    ~KWinPanelAbove();
    KWinPanelAbove(const KWinPanelAbove&) = delete;
    KWinPanelAbove& operator=(const KWinPanelAbove&) = delete;

private:
    void load();

    QTemporaryFile script;
    QDBusServiceWatcher watcher;
    bool loaded = false;
};
