#pragma once
// Alerts as Qt dialogs, run modally in a nested event loop that keeps serving the main queue.

#include "Platform/Alerts.h"

class QtAlerts final : public Alerts {
public:
    int runModal(const Alert& alert) override;
    std::shared_ptr<ProgressAlert> makeProgressAlert(const QString& messageText,
                                                     const QString& informativeText) override;
};
