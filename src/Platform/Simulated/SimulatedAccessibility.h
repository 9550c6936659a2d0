#pragma once
// The simulated accessibility service: the system-wide element answers the frontmost
// application's focused element, and application elements come from the simulated workspace.

#include "Platform/Accessibility.h"

#include <memory>

class SimulatedElement;
class SimulatedWorkspace;

class SimulatedAccessibility final : public Accessibility {
public:
    explicit SimulatedAccessibility(SimulatedWorkspace& workspace);
    ~SimulatedAccessibility() override;

    bool isProcessTrusted(TrustPrompt prompt) override;
    ElementHandle systemWideElement() override;
    ElementHandle applicationElement(qint64 processId) override;
    AttributeResult copyAttributeValue(const ElementHandle& element,
                                       const QString& attribute) override;
    bool isAttributeSettable(const ElementHandle& element, const QString& attribute) override;
    int setAttributeValue(const ElementHandle& element, const QString& attribute,
                          const AttributeValue& value) override;
    int performAction(const ElementHandle& element, const QString& action) override;
    qint64 processIdOf(const ElementHandle& element) override;

    // Control.
    void setTrusted(bool trusted) { isTrusted = trusted; }
    // Control and inspection: the system-wide element, to script its answers.
    SimulatedElement& systemWide() { return *systemWideRoot; }
    // Inspection: how often the user was asked to grant trust.
    int trustPrompts() const { return prompts; }

private:
    SimulatedWorkspace& workspace;
    std::shared_ptr<SimulatedElement> systemWideRoot;
    bool isTrusted = true;
    int prompts = 0;
};
