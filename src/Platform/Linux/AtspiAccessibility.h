#pragma once
// Accessibility over AT-SPI2. Trust means the accessibility bus answers and accessibility is
// switched on; the system's attribute names map onto AT-SPI's interfaces: the focused object, its
// text (in UTF-16, whatever the toolkit counts in) and EditableText, an application's menu bar, and
// a menu item's shortcut (from its action's key binding), enabled state and press action. Every
// call to another application is bounded by a timeout.

#include "Platform/Accessibility.h"

#include <memory>

class AtspiFocus;
class AtspiTextField;
class QObject;
typedef struct _AtspiAccessible AtspiAccessible;

class AtspiAccessibility final : public Accessibility {
public:
    AtspiAccessibility();
    ~AtspiAccessibility() override;

    // With `ifUntrusted`, switches accessibility on when it is off, as the desktop's own setting
    // would; applications that started before then do not join until they restart.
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

private:
    // Connects on first use, so that a process that never asks (`quillet polish`) never connects;
    // null when libatspi could not reach the accessibility bus, and every call then fails.
    AtspiFocus* connection();
    // The text of `object`. A capture reads the selected text, its range and the value one after
    // the other: the text read first answers them all until the main loop runs again or something
    // is written.
    const AtspiTextField* textOf(AtspiAccessible* object);

    bool connectionTried = false;
    std::unique_ptr<AtspiFocus> focus;
    std::unique_ptr<AtspiTextField> readInPass;
    std::unique_ptr<QObject> context; // forgets the text read once the main loop runs
};
