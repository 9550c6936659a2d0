/*
 * A read tries the scripted answers, then the element's own state, then answers as unsupported. A
 * write is logged, then fails with its scripted code or goes on to write(); an action is logged,
 * then runs its handler. Subclasses override ownAttribute() and write() and leave other names to
 * the base. The text field computes its value, selected text and range from one text and one
 * selection, so they agree after each insertion.
 */
#include "Platform/Simulated/SimulatedElement.h"

namespace {
const QString selectedTextAttribute = QStringLiteral("AXSelectedText");
}

std::shared_ptr<SimulatedElement> SimulatedElement::menuItem(const QString& cmdChar,
                                                             qint64 cmdModifiers, bool enabled) {
    auto item = std::make_shared<SimulatedElement>();
    item->answer(QStringLiteral("AXMenuItemCmdChar"), cmdChar);
    item->answer(QStringLiteral("AXMenuItemCmdModifiers"), cmdModifiers);
    item->answer(QStringLiteral("AXEnabled"), enabled);
    // Pressing succeeds without any effect until a test sets another "AXPress" handler, which
    // replaces this one.
    item->onAction(QStringLiteral("AXPress"), [] { return AccessibilityCode::success; });
    return item;
}

AttributeResult SimulatedElement::attribute(const QString& name) const {
    // A scripted answer, which may be a failure, hides the element's live state: once "AXValue" is
    // scripted on a text field, insertions no longer show in it.
    if (const auto scripted = answers.find(name); scripted != answers.end())
        return scripted->second;
    if (auto own = ownAttribute(name))
        return *own;
    return {AccessibilityCode::attributeUnsupported, std::nullopt};
}

bool SimulatedElement::isSettable(const QString& name) const {
    // Only what is reported to those who ask; setAttribute() does not consult it.
    return settable.contains(name);
}

int SimulatedElement::setAttribute(const QString& name, const AttributeValue& value) {
    // Logged before the outcome is known, so failed writes are in the log too.
    writeLog.emplace_back(name, value);
    if (const auto failure = writeFailures.find(name); failure != writeFailures.end())
        return failure->second;
    return write(name, value);
}

int SimulatedElement::performAction(const QString& action) {
    actionLog.append(action);
    const auto handler = actions.find(action);
    return handler == actions.end() ? AccessibilityCode::actionUnsupported : handler->second();
}

void SimulatedElement::answer(const QString& name, AttributeValue value) {
    answerWith(name, {AccessibilityCode::success, std::move(value)});
}

void SimulatedElement::answerWith(const QString& name, AttributeResult result) {
    answers[name] = std::move(result);
}

void SimulatedElement::setSettable(const QString& name, bool isSettable) {
    // Removing first keeps a name from being listed twice.
    settable.removeAll(name);
    if (isSettable)
        settable.append(name);
}

void SimulatedElement::failWrites(const QString& name, int code) {
    writeFailures[name] = code;
}

void SimulatedElement::onAction(const QString& action, Action handler) {
    actions[action] = std::move(handler);
}

std::shared_ptr<SimulatedElement>
SimulatedElement::addChild(std::shared_ptr<SimulatedElement> child) {
    children.push_back(child);
    return child;
}

std::optional<AttributeResult> SimulatedElement::ownAttribute(const QString& name) const {
    // Without children the attribute is unsupported, not an empty list.
    if (name == QLatin1String("AXChildren") && !children.empty())
        return AttributeResult{AccessibilityCode::success, children};
    return std::nullopt;
}

int SimulatedElement::write(const QString& name, const AttributeValue& value) {
    // The written value becomes a scripted answer, so later reads return it ahead of
    // ownAttribute().
    answer(name, value);
    return AccessibilityCode::success;
}

SimulatedTextField::SimulatedTextField(QString value, TextRange selection)
    : text(std::move(value)), selected(selection) {
    setSettable(selectedTextAttribute, true);
    setSettable(QStringLiteral("AXSelectedTextRange"), true);
}

void SimulatedTextField::insert(const QString& replacement) {
    // With "hello world" and the selection at 6 of length 5, inserting "you" gives "hello you" and
    // an empty selection at 9. An empty replacement deletes the selected text.
    text.replace(selected.location, selected.length, replacement);
    selected = {selected.location + replacement.size(), 0};
}

std::optional<AttributeResult> SimulatedTextField::ownAttribute(const QString& name) const {
    if (name == QLatin1String("AXValue"))
        return AttributeResult{AccessibilityCode::success, text};
    if (name == selectedTextAttribute)
        return AttributeResult{AccessibilityCode::success,
                               text.mid(selected.location, selected.length)};
    if (name == QLatin1String("AXSelectedTextRange"))
        return AttributeResult{AccessibilityCode::success, selected};
    return SimulatedElement::ownAttribute(name);
}

int SimulatedTextField::write(const QString& name, const AttributeValue& value) {
    if (const TextRange* range = std::get_if<TextRange>(&value);
        range && name == QLatin1String("AXSelectedTextRange")) {
        // A range may end exactly at the end of the text: with 5 characters, location 5 and length
        // 0 passes, while 4 and 2 fails and leaves the selection as it was.
        if (range->location < 0 || range->length < 0 ||
            range->location + range->length > text.size())
            return AccessibilityCode::cannotComplete;
        selected = *range;
        return AccessibilityCode::success;
    }
    const QString* replacement = std::get_if<QString>(&value);
    if (name != selectedTextAttribute || !replacement)
        return SimulatedElement::write(name, value);
    // A field that ignores writes still reports success, so a caller can notice only by reading
    // the text back.
    if (!ignoresWrites)
        insert(*replacement);
    return AccessibilityCode::success;
}
