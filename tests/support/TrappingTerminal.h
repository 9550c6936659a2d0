#pragma once
// xterm running a shell that shows a line for the user to select and then writes down, as it comes,
// every character typed into it and every interrupt (SIGINT) it gets. Ctrl+C, and in xterm also
// Ctrl+Shift+C, raise one; a program in a terminal must never get one it did not ask for.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TrappingTerminal {
public:
    // Starts xterm showing `shown` on its first row, under the window class `windowClass` when one
    // is given (a terminal no list of names knows); check `waitUntilReading()` before using it.
    explicit TrappingTerminal(const QString& shown = {}, const QString& windowClass = {});
    ~TrappingTerminal();
    TrappingTerminal(const TrappingTerminal&) = delete;
    TrappingTerminal& operator=(const TrappingTerminal&) = delete;

    // True once the shell has shown its line and reads what is typed.
    bool waitUntilReading();
    qint64 processId() const;

    // True once what was typed into the shell is `expected`.
    bool waitForTyped(const QString& expected);
    QString typed() const;
    // How many interrupts the shell got.
    int interrupts() const;

private:
    QString read(const char* name) const;

    QTemporaryDir folder;
    QProcess process;
};
