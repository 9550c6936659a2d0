#pragma once
// An element of the simulated accessibility tree. Tests script the answers of its attributes and
// actions and read back what the system wrote or pressed; subclasses derive attributes from their
// own state (a text field's value and selection).

#include "Platform/Accessibility.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class SimulatedElement : public AccessibilityElement {
public:
    using Action = std::function<int()>;

    // A menu item whose shortcut is Command plus `cmdChar` and the menu modifiers `cmdModifiers`
    // (0 for Command alone). Pressing it succeeds and does nothing until `onAction` says otherwise.
    static std::shared_ptr<SimulatedElement> menuItem(const QString& cmdChar, qint64 cmdModifiers,
                                                      bool enabled);

    // Service side.
    AttributeResult attribute(const QString& name) const;
    bool isSettable(const QString& name) const;
    int setAttribute(const QString& name, const AttributeValue& value);
    int performAction(const QString& action);

    // The process the element belongs to, set when an application focuses it; 0 before.
    qint64 processId() const { return owner; }
    void setProcessId(qint64 processId) { owner = processId; }

    // Control: from now on `name` answers `value`, whatever the element's own state says.
    void answer(const QString& name, AttributeValue value);
    // Control: from now on `name` answers with this code and value (a failure, or a null value).
    void answerWith(const QString& name, AttributeResult result);
    void setSettable(const QString& name, bool settable);
    // Control: writes of `name` fail with `code` and change nothing.
    void failWrites(const QString& name, int code);
    void onAction(const QString& action, Action handler);
    // Control: appends a child to "AXChildren" and returns it.
    std::shared_ptr<SimulatedElement> addChild(std::shared_ptr<SimulatedElement> child);

    // Inspection: every write the system attempted, in order, and every action it performed.
    const std::vector<std::pair<QString, AttributeValue>>& writes() const { return writeLog; }
    const QStringList& performedActions() const { return actionLog; }

protected:
    // What `name` answers from the element's own state; none when it has no such attribute.
    virtual std::optional<AttributeResult> ownAttribute(const QString& name) const;
    // Applies a write that no scripted failure stopped; by default the value is kept as the answer.
    virtual int write(const QString& name, const AttributeValue& value);

private:
    std::map<QString, AttributeResult> answers;
    std::map<QString, int> writeFailures;
    std::map<QString, Action> actions;
    std::vector<ElementHandle> children;
    std::vector<std::pair<QString, AttributeValue>> writeLog;
    QStringList settable;
    QStringList actionLog;
    qint64 owner = 0;
};

// A text field: a value and a selected range (UTF-16), from which "AXValue", "AXSelectedText" and
// "AXSelectedTextRange" are answered; writing "AXSelectedText" replaces the selection.
class SimulatedTextField final : public SimulatedElement {
public:
    SimulatedTextField(QString value, TextRange selection);

    QString value() const { return text; }
    TextRange selection() const { return selected; }
    // Replaces the selection with `replacement` and leaves the caret after it, as typing does.
    void insert(const QString& replacement);
    // Control: the field reports success for writes of its selected text and keeps its value.
    void setIgnoresWrites(bool ignores) { ignoresWrites = ignores; }

protected:
    std::optional<AttributeResult> ownAttribute(const QString& name) const override;
    int write(const QString& name, const AttributeValue& value) override;

private:
    QString text;
    TextRange selected;
    bool ignoresWrites = false;
};
