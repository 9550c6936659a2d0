#pragma once
// The text of one AT-SPI object, in the system's UTF-16 units whatever its toolkit counts in: its
// whole value, the selected text and range, and writing over the selection.

#include "Platform/Accessibility.h"
#include "Platform/Linux/AtspiRef.h"
#include "Platform/Linux/ToolkitText.h"

#include <QRect>

class AtspiTextField {
public:
    // None when `object` has no text.
    static std::optional<AtspiTextField> of(AtspiAccessible* object);

    std::optional<QString> value() const;
    // The first selection; empty when nothing is selected.
    std::optional<QString> selectedText() const;
    // The first selection, or the caret as an empty range when nothing is selected.
    std::optional<TextRange> selectedRange() const;
    // Where the first selection is on screen, in the desktop's top-left pixels; none when nothing
    // is selected or the toolkit cannot tell. In a Wayland session a Wayland-native window knows
    // no place on screen and reports its window's coordinates as the screen's: `windowRelative`
    // says that can happen, and extents that equal the window's then count as unknown.
    std::optional<QRect> selectionOnScreen(bool windowRelative) const;

    // Whether the text can be edited (it has EditableText and is editable).
    bool isEditable() const;
    // Puts `text` in place of the selection (at the caret when nothing is selected).
    bool replaceSelection(const QString& text) const;
    // Selects `range`, in UTF-16 units; false when it lies outside the text.
    bool select(const TextRange& range) const;

private:
    // The selection in the toolkit's own offsets.
    struct NativeRange {
        gint start = 0;
        gint end = 0;
    };

    AtspiTextField(AtspiRef object, GObjectRef<AtspiText> text, ToolkitText units);
    std::optional<NativeRange> selection() const;
    // Selection 0 as the toolkit reports it, whether or not there is one.
    std::optional<NativeRange> firstSelection() const;
    // The text between two of the toolkit's offsets (the end -1 for the end of the text).
    std::optional<QString> textBetween(gint start, gint end) const;

    AtspiRef object;
    GObjectRef<AtspiText> text;
    ToolkitText units;
};
