#include "Workflow/ServicesProvider.h"

#include "Platform/Pasteboard.h"
#include "Workflow/PolishCoordinator.h"

void ServicesProvider::polishText(Pasteboard& pasteboard, const std::optional<QString>&,
                                  QString* error) {
    // Not trimmed here: whitespace alone is the coordinator's to ignore, without an error.
    if (const std::optional<QString> text = pasteboard.string(); text && !text->isEmpty()) {
        if (coordinator)
            coordinator->polish(*text);
        return;
    }
    if (error)
        *error = QStringLiteral("No text was selected.");
}
