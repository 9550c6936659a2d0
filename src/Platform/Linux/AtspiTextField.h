#pragma once
// The text of one AT-SPI object, in the system's UTF-16 units whatever its toolkit counts in: its
// whole value, the selected text and range, and writing over the selection. The value, the
// selected text and its range come from one exchange with the application, asked once for the
// field: they agree with each other, and cost one wait.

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

    // Whether this is the text of `other`.
    bool isOf(AtspiAccessible* other) const { return object.get() == other; }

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

    // The first selection (or the caret) and the whole text, as the application told them.
    struct Contents {
        std::optional<NativeRange> selection;
        std::optional<QString> whole;
    };

    AtspiTextField(AtspiRef object, GObjectRef<AtspiText> text, ToolkitText units);
    const Contents& contents() const;
    // The first selection, or the caret; asked anew, as writes need it.
    std::optional<NativeRange> selection() const;
    // Selection 0 as the toolkit reports it, whether or not there is one.
    std::optional<NativeRange> firstSelection() const;
    // `first` (selection 0 as the toolkit reported it) when it selects something, else what
    // withoutSelection() finds.
    std::optional<NativeRange> selectedOrCaret(const std::optional<NativeRange>& first) const;
    // The caret as an empty range when the toolkit counts no selection, else selection 0.
    std::optional<NativeRange> withoutSelection() const;
    // Two offsets of the toolkit's as a range; none when they cannot be one.
    static std::optional<NativeRange> rangeOf(gint start, gint end);

    AtspiRef object;
    GObjectRef<AtspiText> text;
    ToolkitText units;
    mutable std::optional<Contents> known;
};
