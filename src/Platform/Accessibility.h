#pragma once
// The accessibility tree of other applications: the focused element, attribute values, settable
// attributes and actions. Attribute and action names are the system's vocabulary ("AXSelectedText",
// "AXPress"); a backend maps them onto its own tree.

#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

// One object of some application's tree. Opaque to the system: each backend derives its own and
// keeps there whatever it needs to reach the object again, so a handle stays usable after the
// object has lost focus.
class AccessibilityElement {
public:
    virtual ~AccessibilityElement() = default;
};
using ElementHandle = std::shared_ptr<AccessibilityElement>;

// A text range in UTF-16 code units, whatever unit the application itself counts in.
struct TextRange {
    qint64 location = 0;
    qint64 length = 0;

    bool operator==(const TextRange&) const = default;
};

// A frame on screen ("AXSelectedTextBounds": where the selected text is) is a QRectF in the
// system's coordinates.
using AttributeValue = std::variant<ElementHandle, QString, TextRange, std::vector<ElementHandle>,
                                    qint64, bool, QRectF>;

// Result codes of the accessibility calls; 0 is success, anything else a failure.
namespace AccessibilityCode {
inline constexpr int success = 0;
inline constexpr int failure = -25200;
inline constexpr int cannotComplete = -25204;
inline constexpr int attributeUnsupported = -25205;
inline constexpr int actionUnsupported = -25206;
inline constexpr int noValue = -25212;
} // namespace AccessibilityCode

// "AXRole" of a terminal's screen. The system's vocabulary has no such role; backends whose desktop
// tells terminals apart answer it.
inline constexpr QLatin1String terminalRole{"AXTerminal"};
// "AXRole" of a plain menu item (not a check or radio item), whose "AXTitle" is its label.
inline constexpr QLatin1String menuItemRole{"AXMenuItem"};

// A copied attribute: a code, and a value that may be null even on success.
struct AttributeResult {
    int code = AccessibilityCode::success;
    std::optional<AttributeValue> value;

    // The value when the call succeeded, is not null and holds a `T`.
    template <typename T> std::optional<T> as() const {
        if (code != AccessibilityCode::success || !value)
            return std::nullopt;
        if (const T* typed = std::get_if<T>(&*value))
            return *typed;
        return std::nullopt;
    }
};

class Accessibility {
public:
    enum class TrustPrompt { no, ifUntrusted };

    virtual ~Accessibility() = default;

    // Whether this process may use the tree; with `ifUntrusted` the desktop also asks the user to
    // grant it.
    virtual bool isProcessTrusted(TrustPrompt prompt = TrustPrompt::no) = 0;
    // The root that answers "AXFocusedUIElement" across all applications.
    virtual ElementHandle systemWideElement() = 0;
    virtual ElementHandle applicationElement(qint64 processId) = 0;

    virtual AttributeResult copyAttributeValue(const ElementHandle& element,
                                               const QString& attribute) = 0;
    // False unless the desktop answers that the attribute can be written.
    virtual bool isAttributeSettable(const ElementHandle& element, const QString& attribute) = 0;
    // Returns the result code.
    virtual int setAttributeValue(const ElementHandle& element, const QString& attribute,
                                  const AttributeValue& value) = 0;
    // Returns the result code.
    virtual int performAction(const ElementHandle& element, const QString& action) = 0;
    // The process `element` belongs to; 0 when it cannot be told (the element is gone).
    virtual qint64 processIdOf(const ElementHandle& element) = 0;

    // The element with keyboard focus in whichever application has it; null when none answers.
    ElementHandle focusedElement() {
        return copyAttributeValue(systemWideElement(), QStringLiteral("AXFocusedUIElement"))
            .as<ElementHandle>()
            .value_or(nullptr);
    }
};
