#pragma once
// The desktop's Services entry: another application hands over its selected text on a service
// pasteboard, and the text opens in the preview. The rewrite goes back through the preview's
// Replace, into the application that was frontmost when the service was asked for.

#include <QString>

#include <memory>
#include <optional>

class Pasteboard;
class PolishCoordinator;

class ServicesProvider {
public:
    // Set once at launch; until then a request does nothing.
    std::shared_ptr<PolishCoordinator> coordinator;

    // The "polishText" message. `userData` comes from the service declaration and is ignored. An
    // empty pasteboard sets `error`, when given, to the text the requester shows.
    void polishText(Pasteboard& pasteboard, const std::optional<QString>& userData, QString* error);
};
