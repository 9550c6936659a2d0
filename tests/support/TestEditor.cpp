/*
 * Drives an editor program over its pipes: commands go to its stdin as JSON lines, and its stdout
 * is read as JSON lines into the ready flag, the reported texts and the chosen items.
 * readMessages() runs from the event loop and is the only writer of that state; the waits turn the
 * loop and test it. So connect() comes before the start, and a test waits for readiness before it
 * holds text.
 */
#include "support/TestEditor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

QString desktopFile(const char* name) {
    return qEnvironmentVariable("QUILLET_TEST_DESKTOP") + QLatin1Char('/') +
           QString::fromLatin1(name);
}

void start(QProcess& process, TestEditor::Kind kind, TestEditor::Field field) {
    const QStringList options = field == TestEditor::Field::readOnly
                                    ? QStringList{QStringLiteral("read-only")}
                                    : QStringList{};
    switch (kind) {
    case TestEditor::Kind::gtk3Entry:
        process.start(desktopFile("gtk3-entry"), options);
        return;
    case TestEditor::Kind::gtk4TextView:
        process.start(desktopFile("gtk4-text-view"), options);
        return;
    case TestEditor::Kind::qtLineEdit:
        process.start(qEnvironmentVariable("QUILLET_QT_EDITOR"),
                      QStringList{QStringLiteral("line")} + options);
        return;
    case TestEditor::Kind::qtTextEdit:
        process.start(qEnvironmentVariable("QUILLET_QT_EDITOR"),
                      QStringList{QStringLiteral("text")} + options);
        return;
    }
}

// Keeps the event loop turning between checks, without which no output signal would be delivered
// and the state tested would never change.
bool waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, int(TestEditor::patience.count()));
}

} // namespace

const char* TestEditor::name(Kind kind) {
    switch (kind) {
    case Kind::gtk3Entry:
        return "Gtk3Entry";
    case Kind::gtk4TextView:
        return "Gtk4TextView";
    case Kind::qtLineEdit:
        return "QtLineEdit";
    case Kind::qtTextEdit:
        return "QtTextEdit";
    }
    return "";
}

TestEditor::TestEditor(Kind kind, Field field) {
    connect();
    start(process, kind, field);
}

std::unique_ptr<TestEditor> TestEditor::pastingLate(double pasteAfter) {
    return offTheDesktop(QStringLiteral("paste-after=%1").arg(pasteAfter));
}

std::unique_ptr<TestEditor> TestEditor::copyingLate(double copyAfter) {
    return offTheDesktop(QStringLiteral("copy-after=%1").arg(copyAfter));
}

std::unique_ptr<TestEditor> TestEditor::offTheDesktop(const QString& option) {
    std::unique_ptr<TestEditor> editor(new TestEditor);
    editor->connect();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps GTK 3 from loading its accessibility bridge; the rest of the environment is copied,
    // since the child still needs its display. It must be set before the start, as a running
    // process keeps what it was given.
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    editor->process.setProcessEnvironment(environment);
    editor->process.start(desktopFile("gtk3-entry"), {option});
    return editor;
}

void TestEditor::connect() {
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { readMessages(); });
}

TestEditor::~TestEditor() {
    // End of input asks the editor to quit; one still running after 15 seconds is killed and then
    // waited for, so no child outlives the object.
    process.closeWriteChannel();
    if (!process.waitForFinished(int(patience.count()))) {
        process.kill();
        process.waitForFinished();
    }
}

bool TestEditor::waitUntilReady() {
    return waitFor([this] { return ready; });
}

qint64 TestEditor::processId() const {
    return process.processId();
}

bool TestEditor::hold(const QString& before, const QString& selected, const QString& after) {
    // Compact JSON escapes line breaks inside strings, so the appended one alone ends the command,
    // even for text of several lines.
    const QJsonObject command{{"before", before}, {"selected", selected}, {"after", after}};
    process.write(QJsonDocument(command).toJson(QJsonDocument::Compact).append('\n'));
    return waitForText(before + selected + after);
}

ElementHandle TestEditor::focusedField(Accessibility& accessibility) const {
    ElementHandle field;
    const bool found = waitFor([&] {
        // Looked up afresh on each try; a null element fails the check before its value is read.
        field = accessibility.focusedElement();
        return field &&
               accessibility.copyAttributeValue(field, QStringLiteral("AXValue")).as<QString>() ==
                   text();
    });
    return found ? field : nullptr;
}

bool TestEditor::waitForText(const QString& expected) {
    return waitFor([&] { return text() == expected; });
}

QString TestEditor::text() const {
    return texts.isEmpty() ? QString() : texts.last();
}

bool TestEditor::waitForActivation(const QString& name) {
    return waitFor([&] { return chosen.contains(name); });
}

QStringList TestEditor::activations() const {
    return chosen;
}

void TestEditor::readMessages() {
    pending += process.readAllStandardOutput();
    // Output arrives in arbitrary pieces, so only whole lines are taken: of {"ready":true}, a line
    // break and {"te, the first message is handled and the last four characters wait in pending
    // for the rest. A line that is no JSON object parses as empty and changes nothing.
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
        const QJsonObject message = QJsonDocument::fromJson(pending.left(end)).object();
        if (message.contains(QStringLiteral("ready")))
            ready = true;
        if (message.contains(QStringLiteral("text")))
            texts.append(message[QStringLiteral("text")].toString());
        if (message.contains(QStringLiteral("activated")))
            chosen.append(message[QStringLiteral("activated")].toString());
    }
}
