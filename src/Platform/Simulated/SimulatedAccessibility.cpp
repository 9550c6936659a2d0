/*
 * Turns each accessibility request on an element into a call on the SimulatedElement behind the
 * handle. Handles come from the system-wide root, which looks up the frontmost application's focus
 * anew at each read, or from an application's element in the workspace. A handle with no simulated
 * element behind it gets a failure code, false or 0.
 */
#include "Platform/Simulated/SimulatedAccessibility.h"

#include "Platform/Simulated/SimulatedElement.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

namespace {

// Answers "AXFocusedUIElement" with whatever the frontmost application focuses at the moment.
class SystemWideElement final : public SimulatedElement {
public:
    explicit SystemWideElement(SimulatedWorkspace& workspace) : workspace(workspace) {}

protected:
    // attribute() consults this only after the scripted answers, so a test that scripts
    // "AXFocusedUIElement" on systemWide() replaces the lookup.
    std::optional<AttributeResult> ownAttribute(const QString& name) const override {
        if (name != QLatin1String("AXFocusedUIElement"))
            return SimulatedElement::ownAttribute(name);
        const auto frontmost = workspace.frontmostApplication();
        const auto application =
            frontmost ? workspace.application(frontmost->processId()) : nullptr;
        // No frontmost application, one the workspace does not find, and one without focus all end
        // as noValue; success would hand the caller a null handle.
        if (!application || !application->focusedElement())
            return AttributeResult{AccessibilityCode::noValue, std::nullopt};
        return AttributeResult{AccessibilityCode::success,
                               ElementHandle(application->focusedElement())};
    }

private:
    // Held by reference: the workspace must outlive this element and every handle through which it
    // is still read.
    SimulatedWorkspace& workspace;
};

// Every handle the system holds came from this desktop; anything else fails like a dead element.
SimulatedElement* simulated(const ElementHandle& element) {
    // The cast of a null pointer is null too, so callers need one check for both empty and foreign
    // handles.
    return dynamic_cast<SimulatedElement*>(element.get());
}

} // namespace

SimulatedAccessibility::SimulatedAccessibility(SimulatedWorkspace& workspace)
    : workspace(workspace), systemWideRoot(std::make_shared<SystemWideElement>(workspace)) {}

SimulatedAccessibility::~SimulatedAccessibility() = default;

bool SimulatedAccessibility::isProcessTrusted(TrustPrompt prompt) {
    // Asking is only counted. It grants nothing: the answer stays the same until setTrusted()
    // changes it.
    if (prompt == TrustPrompt::ifUntrusted && !isTrusted)
        ++prompts;
    return isTrusted;
}

ElementHandle SimulatedAccessibility::systemWideElement() {
    return systemWideRoot;
}

ElementHandle SimulatedAccessibility::applicationElement(qint64 processId) {
    const auto application = workspace.application(processId);
    // An unknown process gets a fresh blank element instead of null: its attributes and actions
    // answer as unsupported, and nothing written to it shows up in the next handle.
    return application ? application->element() : std::make_shared<SimulatedElement>();
}

AttributeResult SimulatedAccessibility::copyAttributeValue(const ElementHandle& element,
                                                           const QString& attribute) {
    auto* target = simulated(element);
    return target ? target->attribute(attribute)
                  : AttributeResult{AccessibilityCode::failure, std::nullopt};
}

bool SimulatedAccessibility::isAttributeSettable(const ElementHandle& element,
                                                 const QString& attribute) {
    auto* target = simulated(element);
    return target && target->isSettable(attribute);
}

int SimulatedAccessibility::setAttributeValue(const ElementHandle& element,
                                              const QString& attribute,
                                              const AttributeValue& value) {
    auto* target = simulated(element);
    return target ? target->setAttribute(attribute, value) : AccessibilityCode::failure;
}

qint64 SimulatedAccessibility::processIdOf(const ElementHandle& element) {
    auto* target = simulated(element);
    return target ? target->processId() : 0;
}

int SimulatedAccessibility::performAction(const ElementHandle& element, const QString& action) {
    auto* target = simulated(element);
    return target ? target->performAction(action) : AccessibilityCode::failure;
}
