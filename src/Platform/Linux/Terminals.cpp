/*
 * Tells whether a name or a running application belongs to a terminal emulator. isTerminal() first
 * takes the verdict on names that an X11Application carries with it, then falls back on the role
 * of the focused accessible object. isTerminalName() compares one name with a fixed list and looks
 * for the letters "term" in it.
 */
#include "Platform/Linux/Terminals.h"

#include "Platform/Accessibility.h"
#include "Platform/Linux/X11Application.h"
#include "Platform/Platform.h"

#include <QSet>

namespace Terminals {

// Case does not matter: "XTerm" becomes "xterm" and passes by containing "term", "Konsole" passes
// as "konsole" from the set, and an empty name passes neither test.
bool isTerminalName(const QString& name) {
    // Desktop-file ids, window classes and command names, lower-cased, of those whose names do not
    // say "term".
    static const QSet<QString> terminals = [] {
        // Filled on the first call and kept. Entries must be lower case, or the lowered name
        // cannot match them.
        QSet<QString> names;
        for (const char* known : {"org.kde.konsole",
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
                                  "ptyxis",
                                  "com.raggesilver.blackbox",
                                  "org.kde.yakuake",
                                  "yakuake",
                                  "foot",
                                  "footclient",
                                  "st",
                                  "st-256color",
                                  "tabby",
                                  "hyper",
                                  "contour",
                                  "wezterm-gui",
                                  "com.mitchellh.ghostty",
                                  "ghostty",
                                  "urxvt",
                                  "rxvt",
                                  "rxvt-unicode",
                                  "eterm",
                                  "aterm",
                                  "cool-retro-term"})
            names.insert(QString::fromLatin1(known));
        return names;
    }();
    const QString lowered = name.toLower();
    // The many others are named after what they are.
    return terminals.contains(lowered) || lowered.contains(QLatin1String("term"));
}

bool isTerminal(const RunningApplication& application) {
    // The names are known for X11 applications; another kind of RunningApplication is judged by
    // the role alone.
    const auto* named = dynamic_cast<const X11Application*>(&application);
    if (named && named->isNamedAsTerminal())
        return true;
    Accessibility& accessibility = Platform::accessibility();
    const ElementHandle focused = accessibility.focusedElement();
    // The focused element may belong to another process, whose role says nothing about this
    // application. No focus gives false.
    return focused && accessibility.processIdOf(focused) == application.processId() &&
           accessibility.copyAttributeValue(focused, QStringLiteral("AXRole")).as<QString>() ==
               terminalRole;
}

} // namespace Terminals
