#include "Platform/Linux/MenuKeyBinding.h"

#include <QStringList>

namespace MenuKeyBinding {
namespace {

// The modifier bits a modifier name stands for, or none when the name is not a modifier; `ctrl`
// is set when it is the one that stands for Command.
std::optional<qint64> modifierBits(const QString& name, bool& ctrl) {
    const QString lower = name.toLower();
    if (lower == QLatin1String("primary") || lower == QLatin1String("control") ||
        lower == QLatin1String("ctrl")) {
        ctrl = true;
        return 0;
    }
    if (lower == QLatin1String("shift"))
        return MenuModifier::shift;
    if (lower == QLatin1String("alt") || lower == QLatin1String("mod1"))
        return MenuModifier::option;
    if (lower == QLatin1String("super") || lower == QLatin1String("meta") ||
        lower == QLatin1String("mod4"))
        return MenuModifier::control;
    return std::nullopt;
}

struct Parts {
    QStringList modifiers;
    QString key;
};

// "<Primary><Shift>v" → {Primary, Shift}, "v".
std::optional<Parts> gtkAccelerator(QString accelerator) {
    Parts parts;
    while (accelerator.startsWith(QLatin1Char('<'))) {
        const qsizetype end = accelerator.indexOf(QLatin1Char('>'));
        if (end < 0)
            return std::nullopt;
        parts.modifiers.append(accelerator.mid(1, end - 1));
        accelerator.remove(0, end + 1);
    }
    parts.key = accelerator;
    return parts;
}

// "Ctrl+Shift+V" → {Ctrl, Shift}, "V"; "Ctrl++" → {Ctrl}, "+".
Parts qtShortcut(const QString& shortcut) {
    Parts parts;
    qsizetype start = 0;
    for (qsizetype plus; (plus = shortcut.indexOf(QLatin1Char('+'), start)) > start;
         start = plus + 1)
        parts.modifiers.append(shortcut.mid(start, plus - start));
    parts.key = shortcut.mid(start);
    return parts;
}

} // namespace

std::optional<MenuShortcut> shortcut(const QString& binding) {
    const QStringList fields = binding.split(QLatin1Char(';'));
    // Qt's binding has no fields; GTK's accelerator is the third (the first is the mnemonic).
    const std::optional<Parts> parts =
        fields.size() == 3 ? gtkAccelerator(fields[2]) : qtShortcut(binding);
    if (!parts || parts->key.size() != 1 || parts->key[0].isSpace())
        return std::nullopt;
    bool ctrl = false;
    qint64 modifiers = 0;
    for (const QString& name : parts->modifiers) {
        const std::optional<qint64> bits = modifierBits(name, ctrl);
        if (!bits)
            return std::nullopt;
        modifiers |= *bits;
    }
    if (!ctrl)
        modifiers |= MenuModifier::noCommand;
    return MenuShortcut{parts->key, modifiers};
}

} // namespace MenuKeyBinding
