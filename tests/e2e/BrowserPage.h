#pragma once
// A browser showing tests/e2e/textarea.html in a window of its own, offline (tests/e2e/offline) and
// with a fresh profile: a text area holding a text with part of it selected and the keyboard in
// it. Chromium keeps web content out of AT-SPI unless started with a flag for it, so Quillet
// reaches the text only through copy and paste, as in most applications built on Chromium.
// Firefox ESR exposes the text area, but its accessible write reports success and changes
// nothing, and its paste reads the clipboard well after the key.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <string>

class BrowserPage {
public:
    enum class Browser { chromium, firefox };

    // Starts the browser on a text area holding `before + selected + after`, `selected` selected.
    BrowserPage(const QString& before, const QString& selected, const QString& after,
                Browser browser = Browser::chromium);
    ~BrowserPage();
    BrowserPage(const BrowserPage&) = delete;
    BrowserPage& operator=(const BrowserPage&) = delete;

    // True once the page shows its text in the active window; false as soon as the browser ends
    // (when it is not installed, say).
    bool waitUntilShown();
    // The text area's text, read from the window's title; none while no page shows it.
    std::optional<QString> text() const;
    // True once the text area holds `expected`.
    bool waitForText(const QString& expected);
    // What the browser printed, for a failure's message.
    std::string output();

private:
    QString initialText;
    QTemporaryDir profile;
    QProcess process;
};
