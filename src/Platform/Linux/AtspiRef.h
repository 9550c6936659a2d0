#pragma once
// Ownership and errors of libatspi's GObject calls, for the AT-SPI backend.

#include <atspi/atspi.h>

#include <QString>

#include <memory>
#include <optional>

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectRef = std::unique_ptr<T, GObjectUnref>;
using AtspiRef = GObjectRef<AtspiAccessible>;

// Takes over a reference libatspi handed out (a null one stays null).
template <typename T> GObjectRef<T> adopt(T* object) {
    return GObjectRef<T>(object);
}
// Adds a reference of our own.
template <typename T> GObjectRef<T> retain(T* object) {
    if (object)
        g_object_ref(object);
    return GObjectRef<T>(object);
}

// The error slot of one call; frees whatever the call put there.
class AtspiError {
public:
    AtspiError() = default;
    ~AtspiError() {
        if (error)
            g_error_free(error);
    }
    AtspiError(const AtspiError&) = delete;
    AtspiError& operator=(const AtspiError&) = delete;

    GError** slot() { return &error; }
    bool failed() const { return error != nullptr; }

private:
    GError* error = nullptr;
};

// A string libatspi handed out, freed here; none when the call failed or gave none.
inline std::optional<QString> takeString(gchar* text, const AtspiError& error) {
    std::unique_ptr<gchar, decltype(&g_free)> owned(text, &g_free);
    if (error.failed() || !owned)
        return std::nullopt;
    return QString::fromUtf8(owned.get());
}

// Whether `object` is in `state`; false when it cannot be asked.
inline bool hasState(AtspiAccessible* object, AtspiStateType state) {
    GObjectRef<AtspiStateSet> states = adopt(atspi_accessible_get_state_set(object));
    return states && atspi_state_set_contains(states.get(), state);
}
