/*
 * Chooses the text a user reads for an error, testing for cancellation first so that one yields
 * none.
 */
#include "Core/Error.h"

QString CancellationError::description() const {
    return QStringLiteral("The operation was cancelled.");
}

std::optional<QString> userFacingMessage(const Error& error) {
    if (error.isCancellation())
        return std::nullopt;
    // Presence decides, not content: a description that is present but empty still wins over the
    // generic one.
    if (auto text = error.userFacingDescription())
        return text;
    return error.description();
}
