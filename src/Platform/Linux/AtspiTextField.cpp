#include "Platform/Linux/AtspiTextField.h"

#include "Platform/Linux/AtspiPeer.h"

namespace {

// The name of the toolkit `object`'s application is built with; empty when it cannot be told.
QString toolkitOf(AtspiAccessible* object) {
    // libatspi keeps the name with the application once asked: finding the application takes a
    // question for each level up to it.
    if (const AtspiApplication* known = ATSPI_OBJECT(object)->app;
        known && known->toolkit_name && known->toolkit_name[0])
        return QString::fromUtf8(known->toolkit_name);
    // Asked of a child, libatspi's first answer is none for Qt: the name belongs to the
    // application.
    AtspiError applicationError;
    const AtspiRef application =
        adopt(atspi_accessible_get_application(object, applicationError.slot()));
    AtspiError error;
    return application
               ? takeString(atspi_accessible_get_toolkit_name(application.get(), error.slot()),
                            error)
                     .value_or(QString())
               : QString();
}

} // namespace

std::optional<AtspiTextField> AtspiTextField::of(AtspiAccessible* object) {
    GObjectRef<AtspiText> text = adopt(atspi_accessible_get_text_iface(object));
    if (!text)
        return std::nullopt;
    return AtspiTextField(retain(object), std::move(text), ToolkitText::of(toolkitOf(object)));
}

AtspiTextField::AtspiTextField(AtspiRef object, GObjectRef<AtspiText> text, ToolkitText units)
    : object(std::move(object)), text(std::move(text)), units(units) {}

std::optional<QString> AtspiTextField::value() const {
    return contents().whole;
}

std::optional<QString> AtspiTextField::selectedText() const {
    const auto& [range, whole] = contents();
    if (!range || range->start == range->end)
        return range ? std::optional(QString()) : std::nullopt;
    if (!whole)
        return std::nullopt;
    const qint64 start = units.toUtf16(*whole, range->start);
    return whole->mid(start, units.toUtf16(*whole, range->end) - start);
}

std::optional<TextRange> AtspiTextField::selectedRange() const {
    const auto& [range, whole] = contents();
    if (!range || !whole)
        return std::nullopt;
    const qint64 start = units.toUtf16(*whole, range->start);
    return TextRange{start, units.toUtf16(*whole, range->end) - start};
}

std::optional<QRect> AtspiTextField::selectionOnScreen(bool windowRelative) const {
    // The selection read with the text a moment ago, or asked now.
    const std::optional<NativeRange> range = known ? known->selection : selection();
    if (!range || range->start == range->end)
        return std::nullopt;
    const auto extents = [&](AtspiCoordType type) -> std::optional<QRect> {
        AtspiError error;
        const std::unique_ptr<AtspiRect, decltype(&g_free)> rect(
            atspi_text_get_range_extents(text.get(), range->start, range->end, type, error.slot()),
            &g_free);
        if (error.failed() || !rect || rect->width <= 0 || rect->height <= 0)
            return std::nullopt;
        return QRect(rect->x, rect->y, rect->width, rect->height);
    };
    const std::optional<QRect> onScreen = extents(ATSPI_COORD_TYPE_SCREEN);
    if (onScreen && windowRelative && onScreen == extents(ATSPI_COORD_TYPE_WINDOW))
        return std::nullopt;
    return onScreen;
}

bool AtspiTextField::isEditable() const {
    return GObjectRef<AtspiEditableText>(atspi_accessible_get_editable_text_iface(object.get())) &&
           hasState(object.get(), ATSPI_STATE_EDITABLE) &&
           !hasState(object.get(), ATSPI_STATE_READ_ONLY);
}

bool AtspiTextField::replaceSelection(const QString& replacement) const {
    const GObjectRef<AtspiEditableText> editable =
        adopt(atspi_accessible_get_editable_text_iface(object.get()));
    const std::optional<NativeRange> range = selection();
    if (!editable || !range)
        return false;
    // The new text goes in after the selection before the selection goes: a failed insertion
    // loses nothing, and one undo (two steps in every toolkit tried) shows both texts rather than
    // neither.
    if (!replacement.isEmpty()) {
        AtspiError error;
        if (!atspi_editable_text_insert_text(editable.get(), range->end,
                                             replacement.toUtf8().constData(),
                                             gint(units.insertLength(replacement)), error.slot()) ||
            error.failed())
            return false;
    }
    if (range->start == range->end)
        return true;
    AtspiError error;
    const gboolean deleted =
        atspi_editable_text_delete_text(editable.get(), range->start, range->end, error.slot());
    return deleted && !error.failed();
}

bool AtspiTextField::select(const TextRange& range) const {
    const std::optional<QString> whole = value();
    if (!whole || range.location < 0 || range.length < 0 ||
        range.location + range.length > whole->size())
        return false;
    const auto start = gint(units.fromUtf16(*whole, range.location));
    const auto end = gint(units.fromUtf16(*whole, range.location + range.length));
    AtspiError countError;
    const gint selections = atspi_text_get_n_selections(text.get(), countError.slot());
    if (countError.failed())
        return false;
    AtspiError error;
    const gboolean selected =
        selections > 0 ? atspi_text_set_selection(text.get(), 0, start, end, error.slot())
                       : atspi_text_add_selection(text.get(), start, end, error.slot());
    return selected && !error.failed();
}

const AtspiTextField::Contents& AtspiTextField::contents() const {
    if (known)
        return *known;
    // Selection 0 is asked first as it is the usual answer; the count and the caret only when
    // nothing is selected.
    std::vector<AtspiPeer::Message> calls;
    calls.push_back(AtspiPeer::call(object.get(), "org.a11y.atspi.Text", "GetSelection", {0}));
    calls.push_back(AtspiPeer::call(object.get(), "org.a11y.atspi.Text", "GetText", {0, -1}));
    const std::vector<AtspiPeer::Message> answers =
        AtspiPeer::exchange(object.get(), std::move(calls));
    known.emplace();
    const auto first = AtspiPeer::pairOf(answers[0]);
    known->selection = selectedOrCaret(first ? rangeOf(first->first, first->second) : std::nullopt);
    known->whole = AtspiPeer::stringOf(answers[1]);
    return *known;
}

std::optional<AtspiTextField::NativeRange> AtspiTextField::selection() const {
    // Asked first as it is the usual answer, one call to the application; the count and the caret
    // only when nothing is selected.
    return selectedOrCaret(firstSelection());
}

std::optional<AtspiTextField::NativeRange>
AtspiTextField::selectedOrCaret(const std::optional<NativeRange>& first) const {
    return first && first->start < first->end ? first : withoutSelection();
}

std::optional<AtspiTextField::NativeRange> AtspiTextField::withoutSelection() const {
    AtspiError countError;
    const gint selections = atspi_text_get_n_selections(text.get(), countError.slot());
    if (countError.failed())
        return std::nullopt;
    if (selections < 1) {
        AtspiError error;
        const gint caret = atspi_text_get_caret_offset(text.get(), error.slot());
        if (error.failed())
            return std::nullopt;
        return NativeRange{caret, caret};
    }
    return firstSelection();
}

std::optional<AtspiTextField::NativeRange> AtspiTextField::firstSelection() const {
    AtspiError error;
    std::unique_ptr<AtspiRange, decltype(&g_free)> range(
        atspi_text_get_selection(text.get(), 0, error.slot()), &g_free);
    if (error.failed() || !range)
        return std::nullopt;
    return rangeOf(range->start_offset, range->end_offset);
}

std::optional<AtspiTextField::NativeRange> AtspiTextField::rangeOf(gint start, gint end) {
    if (start < 0 || end < start)
        return std::nullopt;
    return NativeRange{start, end};
}
