#pragma once
// A desktop that binds the application's shortcuts itself, as a Wayland desktop's portal does: it
// keeps what it assigned across binds (the user may have changed it), assigns a proposed
// combination to a shortcut it does not know yet or when asked afresh, and tells the application
// at once. Presses and the user's own changes in the desktop's settings are scripted.

#include "Platform/HotKeys.h"

#include <set>

class SimulatedDesktopShortcuts final : public DesktopShortcuts {
public:
    struct Bind {
        std::vector<Shortcut> shortcuts;
        bool proposeAgain;
    };

    void setHandlers(Activated activated, Assigned assigned) override;
    void bind(const std::vector<Shortcut>& shortcuts, bool proposeAgain) override;
    std::vector<Assignment> assignments() const override { return assigned; }
    bool canOpenSettings() const override { return settingsOffered; }
    void openSettings() override { ++settingsOpenings; }

    // Control: the desktop can (or cannot) open its settings of the shortcuts.
    void offerSettings(bool offered) { settingsOffered = offered; }
    // Control: the desktop assigns no combination to `id` (another application holds it).
    void refuse(const QString& id) { refused.insert(id); }
    // Control: the user assigns `trigger` to `id` in the desktop's settings.
    void change(const QString& id, const QString& trigger);
    // Control: the user presses the combination the desktop assigned to `id`; nothing happens
    // unless one is assigned.
    void press(const QString& id);

    // Inspection: every bind, in order.
    const std::vector<Bind>& binds() const { return bindCalls; }
    // Inspection: how often the desktop's settings were opened.
    int settingsOpened() const { return settingsOpenings; }
    // Inspection: whether handlers are set.
    bool hasHandlers() const { return onActivated != nullptr; }

private:
    Activated onActivated;
    Assigned onAssigned;
    std::vector<Assignment> assigned;
    std::vector<Bind> bindCalls;
    std::set<QString> refused;
    bool settingsOffered = false;
    int settingsOpenings = 0;
};
