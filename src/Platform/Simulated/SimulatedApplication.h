#pragma once
// An application of the simulated desktop: its identity, its focused element and menu bar, and
// how it reacts to Command-C, Command-V, its Paste menu item and requests to come to the front.

#include "Platform/Pasteboard.h"
#include "Platform/Simulated/SimulatedElement.h"
#include "Platform/Workspace.h"

#include <memory>
#include <optional>
#include <vector>

class SimulatedMainQueue;
class SimulatedPasteboard;

class SimulatedApplication final : public RunningApplication,
                                   public std::enable_shared_from_this<SimulatedApplication> {
public:
    SimulatedApplication(qint64 processId, std::optional<QString> bundleIdentifier,
                         std::optional<QString> localizedName, SimulatedMainQueue& queue,
                         SimulatedPasteboard& pasteboard);

    qint64 processId() const override { return pid; }
    std::optional<QString> bundleIdentifier() const override { return bundleId; }
    std::optional<QString> localizedName() const override { return name; }
    bool isTerminated() const override { return terminated; }

    // Control: the element the application answers for its process ("AXMenuBar" and the like).
    const std::shared_ptr<SimulatedElement>& element() const { return applicationElement; }
    // Control: the application's menu bar, created and answered as "AXMenuBar" on first use.
    std::shared_ptr<SimulatedElement> menuBar();
    // Control: the element with keyboard focus; null when none.
    void focus(std::shared_ptr<SimulatedElement> element);
    const std::shared_ptr<SimulatedElement>& focusedElement() const { return focused; }
    // Control: on Command-C, put `items` on the clipboard `delay` seconds later. By default it
    // copies the focused element's selected text at once.
    void copiesOnCommandC(std::vector<PasteboardItem> items, double delay = 0);
    void ignoresCommandC() { reactsToCopy = false; }
    // Control: a paste reads the clipboard `delay` seconds after the key or the menu item.
    void pastesAfter(double delay) { pasteDelay = delay; }
    // Control: it comes to the front on the `requests`th request to activate; never when none.
    void setActivationRequestsNeeded(std::optional<int> requests) { requestsNeeded = requests; }
    void terminate() { terminated = true; }
    // Control: it is a terminal emulator.
    void setTerminal(bool isTerminal) { terminal = isTerminal; }
    bool isTerminal() const { return terminal; }
    // Control: it holds the desktop's selection of the moment with `text`; none lets it go.
    void holdSelection(std::optional<QString> text) { selection = std::move(text); }
    const std::optional<QString>& heldSelection() const { return selection; }

    // An "AXPress" handler for a Paste menu item: pastes the clipboard's text into the focus.
    SimulatedElement::Action pasteAction();
    // Inspection: how often the application was asked to come to the front.
    int activationRequestCount() const { return activationRequests; }
    // Inspection: the texts pasted, in order.
    const std::vector<QString>& pastes() const { return pasted; }

    // A keystroke that reached the application.
    void receiveKey(quint16 keyCode, quint64 flags);
    // Counts a request to activate; true when it brings the application to the front.
    bool requestActivation();

private:
    void copy();
    void paste();
    void readPaste();

    qint64 pid;
    std::optional<QString> bundleId;
    std::optional<QString> name;
    bool terminated = false;
    bool terminal = false;
    std::optional<QString> selection;
    SimulatedMainQueue& queue;
    SimulatedPasteboard& pasteboard;
    std::shared_ptr<SimulatedElement> applicationElement = std::make_shared<SimulatedElement>();
    std::shared_ptr<SimulatedElement> bar;
    std::shared_ptr<SimulatedElement> focused;
    std::optional<std::vector<PasteboardItem>> copyItems;
    double copyDelay = 0;
    double pasteDelay = 0;
    bool reactsToCopy = true;
    std::optional<int> requestsNeeded = 1;
    int activationRequests = 0;
    std::vector<QString> pasted;
};
