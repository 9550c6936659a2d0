#include "Platform/Linux/Terminals.h"

#include <QHash>

namespace Terminals {

std::optional<PasteKey> pasteKey(const std::optional<QString>& identifier) {
    // Desktop-file ids and window classes, lower-cased.
    static const QHash<QString, PasteKey> terminals = [] {
        QHash<QString, PasteKey> table;
        // Those whose names do not say "term".
        for (const char* name : {"org.kde.konsole",
                                 "konsole",
                                 "com.gexperts.tilix",
                                 "tilix",
                                 "kitty",
                                 "alacritty",
                                 "org.alacritty.alacritty",
                                 "guake",
                                 "tilda",
                                 "sakura",
                                 "org.gnome.console",
                                 "kgx",
                                 "org.gnome.ptyxis",
                                 "com.raggesilver.blackbox",
                                 "org.kde.yakuake",
                                 "yakuake",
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
    const QString name = identifier->toLower();
    if (const auto found = terminals.constFind(name); found != terminals.constEnd())
        return *found;
    // The many others are named after what they are; Ctrl+Shift+V interrupts none of them.
    if (name.contains(QLatin1String("term")))
        return PasteKey::controlShiftV;
    return std::nullopt;
}

} // namespace Terminals
