// A Qt 6 window with a menu bar (Edit > "Paste Without Formatting" on Ctrl+Shift+V before "Paste"
// on Ctrl+V) and one line edit, or a text edit when started with `text`, for the Linux backend's
// tests; with `read-only` the field cannot be edited. Speaks the line protocol of
// editor_protocol.py.

#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QTextEdit>

#include <cstdio>
#include <functional>

#include <unistd.h>

namespace {

// Writes one message as one line. Compact JSON escapes newlines within strings, so the appended
// newline can only be the end of a message. The flush is needed because stdout is fully buffered
// on a pipe, and the reader would wait for messages still held here.
void send(const QJsonObject& message) {
    std::fputs(QJsonDocument(message).toJson(QJsonDocument::Compact).append('\n').constData(),
               stdout);
    std::fflush(stdout);
}

// The one editor widget, behind the few operations the protocol needs.
struct Editor {
    QWidget* widget;
    std::function<void(const QString&, const QString&, const QString&)> hold;
    std::function<void()> paste;
};

Editor lineEditor(QMainWindow& window, bool readOnly) {
    auto* edit = new QLineEdit(&window);
    edit->setReadOnly(readOnly);
    // textChanged also fires for setText, unlike textEdited, so a command that changes the content
    // is reported just as a paste is.
    QObject::connect(edit, &QLineEdit::textChanged, [](const QString& text) {
        send({{"text", text}});
    });
    return {edit,
            [edit](const QString& before, const QString& selected, const QString& after) {
                edit->setText(before + selected + after);
                // Takes a start and a length: with ab, cd and e the text is abcde and the
                // selection starts at 2 with length 2.
                edit->setSelection(int(before.size()), int(selected.size()));
            },
            [edit] { edit->paste(); }};
}

Editor textEditor(QMainWindow& window, bool readOnly) {
    auto* edit = new QTextEdit(&window);
    edit->setReadOnly(readOnly);
    edit->setAcceptRichText(false);
    QObject::connect(edit, &QTextEdit::textChanged, [edit] {
        send({{"text", edit->toPlainText()}});
    });
    return {edit,
            [edit](const QString& before, const QString& selected, const QString& after) {
                edit->setPlainText(before + selected + after);
                // textCursor returns a copy, so the selection changes only once it is set back.
                // The first setPosition moves anchor and position together, the second only the
                // position: with ab, cd and e they go to 2 and 4, selecting cd.
                QTextCursor cursor = edit->textCursor();
                cursor.setPosition(int(before.size()));
                cursor.setPosition(int(before.size() + selected.size()), QTextCursor::KeepAnchor);
                edit->setTextCursor(cursor);
            },
            [edit] { edit->paste(); }};
}

// Sends `ready` the first time the editor gets keyboard focus.
class FocusReporter : public QObject {
public:
    using QObject::QObject;

protected:
    // Removing itself makes the report a single one, however often focus returns; false lets the
    // widget handle the event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            watched->removeEventFilter(this);
            send({{"ready", true}});
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillet Qt editor"));
    window.resize(480, 200);
    const bool multiline = application.arguments().contains(QStringLiteral("text"));
    const bool readOnly = application.arguments().contains(QStringLiteral("read-only"));
    Editor editor = multiline ? textEditor(window, readOnly) : lineEditor(window, readOnly);
    window.setCentralWidget(editor.widget);

    QMenu* edit = window.menuBar()->addMenu(QStringLiteral("&Edit"));
    const auto addPaste = [&](const QString& label, const QKeySequence& keys, const char* name) {
        QAction* action = edit->addAction(label);
        action->setShortcut(keys);
        QObject::connect(action, &QAction::triggered, [&editor, name] {
            // Sent before pasting, so the reader learns which action fired ahead of any text
            // change it causes.
            send({{"activated", QString::fromLatin1(name)}});
            editor.paste();
        });
    };
    addPaste(QStringLiteral("Paste &Without Formatting"),
             QKeySequence(QStringLiteral("Ctrl+Shift+V")), "paste-plain");
    addPaste(QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), "paste");

    FocusReporter focusReporter;
    // Installed before the window is shown and focused, or the first FocusIn could pass
    // unreported.
    editor.widget->installEventFilter(&focusReporter);

    // Keeps the bytes of an unfinished line between reads, since a read may end in the middle of a
    // command or bring several.
    QByteArray pending;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            application.quit();
            return;
        }
        pending.append(chunk, got);
        // Each pass handles the first complete line, then drops it with its newline. If two and a
        // half lines have arrived, it runs twice and the half stays.
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            // A line that isn't a JSON object yields an empty one, and absent keys yield empty
            // strings, so such a command empties the editor.
            const QJsonObject command = QJsonDocument::fromJson(pending.left(end)).object();
            editor.hold(command[QStringLiteral("before")].toString(),
                        command[QStringLiteral("selected")].toString(),
                        command[QStringLiteral("after")].toString());
        }
    });

    window.show();
    editor.widget->setFocus();
    return application.exec();
}
