#include "Platform/Linux/Terminals.h"

#include <QHash>

namespace Terminals {

std::optional<PasteKey> pasteKey(const std::optional<QString>& identifier) {
    // Desktop-file ids and window classes, lower-cased.
    static const QHash<QString, PasteKey> terminals = [] {
        QHash<QString, PasteKey> table;
        for (const char* name : {"org.gnome.terminal",
                                 "gnome-terminal",
                                 "gnome-terminal-server",
                                 "org.kde.konsole",
                                 "konsole",
                                 "xfce4-terminal",
                                 "org.xfce.terminal",
                                 "com.gexperts.tilix",
                                 "tilix",
                                 "terminator",
                                 "kitty",
                                 "alacritty",
                                 "org.alacritty.alacritty",
                                 "org.wezfurlong.wezterm",
                                 "wezterm",
                                 "qterminal",
                                 "lxterminal",
                                 "mate-terminal",
                                 "guake",
                                 "tilda",
                                 "terminology",
                                 "sakura",
                                 "roxterm",
                                 "org.gnome.console",
                                 "kgx",
                                 "org.gnome.ptyxis",
                                 "com.raggesilver.blackbox",
                                 "io.elementary.terminal",
                                 "deepin-terminal",
                                 "org.kde.yakuake",
                                 "yakuake",
                                 "cool-retro-term",
                                 "foot",
                                 "st",
                                 "st-256color",
                                 "tabby",
                                 "hyper",
                                 "contour"})
            table.insert(QString::fromLatin1(name), PasteKey::controlShiftV);
        for (const char* name :
             {"xterm", "uxterm", "urxvt", "rxvt", "rxvt-unicode", "eterm", "aterm", "kterm"})
            table.insert(QString::fromLatin1(name), PasteKey::shiftInsertFromPrimary);
        return table;
    }();
    if (!identifier)
        return std::nullopt;
    const auto found = terminals.constFind(identifier->toLower());
    return found == terminals.constEnd() ? std::nullopt : std::optional(*found);
}

} // namespace Terminals
