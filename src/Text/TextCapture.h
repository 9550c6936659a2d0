#pragma once
// Reads the text selected in the frontmost application. No one mechanism works everywhere, so it
// tries the focused element's accessibility attributes, then a browser script, then a synthesized
// Command-C with the user's clipboard put back; the first non-empty text wins.

#include "Platform/Accessibility.h"

#include <QSet>
#include <QString>

#include <optional>

class TextCapture {
public:
    // Applications that build their accessibility tree only when asked for it.
    static const QSet<QString>& chromiumBasedBundleIDs();

    // The selection, or none. When every step fails this is what the Command-C step gave: none or
    // an empty string. Whitespace is left for the caller to trim.
    std::optional<QString> currentSelection();

private:
    void enableWebAccessibilityIfChromiumBased();
    std::optional<QString> accessibilitySelection();
    std::optional<QString> rangeExtractedSelection(const ElementHandle& element);
    std::optional<QString> browserSelection();
    std::optional<QString> copySelection();
};
