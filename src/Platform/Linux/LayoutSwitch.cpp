/*
 * Looks each option of a comma-separated string up in a fixed table and collects the modifier
 * masks found. Options the table lacks are skipped, so an empty string or one without a known
 * toggle gives an empty list. Masks come out in the order first met, without duplicates.
 */
#include "Platform/Linux/LayoutSwitch.h"

#include "Core/KeyboardShortcut.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace LayoutSwitch {

std::vector<quint32> modifiersOf(const QString& options) {
    // In these bits Ctrl is cmdKey and Alt is optionKey.
    constexpr quint32 altShift = KeyboardShortcut::optionKey | KeyboardShortcut::shiftKey;
    constexpr quint32 ctrlShift = KeyboardShortcut::cmdKey | KeyboardShortcut::shiftKey;
    constexpr quint32 ctrlAlt = KeyboardShortcut::cmdKey | KeyboardShortcut::optionKey;
    // Either side or one side: a shortcut does not say which side its modifiers are on.
    static const QHash<QString, quint32> toggles = {
        {QStringLiteral("grp:alt_shift_toggle"), altShift},
        {QStringLiteral("grp:alt_shift_toggle_bidir"), altShift},
        {QStringLiteral("grp:lalt_lshift_toggle"), altShift},
        {QStringLiteral("grp:ralt_rshift_toggle"), altShift},
        {QStringLiteral("grp:ctrl_shift_toggle"), ctrlShift},
        {QStringLiteral("grp:ctrl_shift_toggle_bidir"), ctrlShift},
        {QStringLiteral("grp:lctrl_lshift_toggle"), ctrlShift},
        {QStringLiteral("grp:rctrl_rshift_toggle"), ctrlShift},
        {QStringLiteral("grp:ctrl_alt_toggle"), ctrlAlt},
        {QStringLiteral("grp:ctrl_alt_toggle_bidir"), ctrlAlt},
        {QStringLiteral("grp:lctrl_lalt_toggle"), ctrlAlt},
        {QStringLiteral("grp:rctrl_ralt_toggle"), ctrlAlt},
    };
    std::vector<quint32> found;
    // With "grp:alt_shift_toggle, grp:lalt_lshift_toggle,compose:ralt" the first option adds
    // altShift, the second loses its leading space and maps to the same mask, so it is dropped,
    // and the third has no entry: one mask results.
    for (const QString& option : options.split(u',', Qt::SkipEmptyParts))
        if (const auto toggle = toggles.constFind(option.trimmed()); toggle != toggles.constEnd())
            if (std::find(found.begin(), found.end(), *toggle) == found.end())
                found.push_back(*toggle);
    return found;
}

} // namespace LayoutSwitch
