#pragma once
// LibreOffice Writer with a document of one paragraph, in a window of its own and with a fresh
// profile. Its paragraph answers accessibility, but its Edit > Paste answers at once and pastes
// more than a second later, reading the clipboard only then.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <string>

class WriterDocument {
public:
    explicit WriterDocument(const QString& paragraph);
    ~WriterDocument();
    WriterDocument(const WriterDocument&) = delete;
    WriterDocument& operator=(const WriterDocument&) = delete;

    // True once the document's window is active with the keyboard in the text; false as soon as
    // Writer ends (when it is not installed, say).
    bool waitUntilShown();
    // True once the document's paragraph reads `expected`.
    bool waitForParagraph(const QString& expected);
    // What Writer printed, for a failure's message.
    std::string output();

private:
    QTemporaryDir folder;
    QProcess process;
    bool restarted = false;
};
