#pragma once
// The real `quillet` tray application, started for one end-to-end test with settings of its own
// that point it at a loopback stand-in answering with a scripted rewrite: Ollama's
// (tests/e2e/ollama-standin), or with an API key that of a chat-API server
// (tests/e2e/chat-api-standin). Its log is kept, so a test can wait for a line of it.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/PrivateKeyring.h"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QuilletProcess {
public:
    struct Reply {
        QString text = QStringLiteral("The polished text.");
        int pieces = 3;
        // Pieces a second; 0 sends them all at once.
        double rate = 0;
        // When set, the stand-in speaks the OpenAI-compatible chat API and refuses any request
        // without this key as a bearer token; the key is stored for the stand-in's address in a
        // private keyring of the desktop, which the application reads.
        QString apiKey = {};
        // False leaves the keyring empty, for the user to type the key.
        bool keyInKeyring = true;
    };

    // `later` leaves starting the application to a command run with runCommand().
    enum class Launch { now, later };

    explicit QuilletProcess(const Reply& reply, Launch launch = Launch::now);
    QuilletProcess() : QuilletProcess(Reply{}) {}
    // Ends the application (SIGTERM) and the stand-in, and waits for both.
    ~QuilletProcess();
    QuilletProcess(const QuilletProcess&) = delete;
    QuilletProcess& operator=(const QuilletProcess&) = delete;

    // True once its tray icon is docked in the system tray and its event loop answers (through
    // AT-SPI); it has taken its hot keys by then.
    bool waitUntilLaunched();
    // True once it holds its name on the session bus, where a desktop without a tray (or without
    // X11) sees it first.
    bool waitUntilOnTheBus();
    // Whether it holds the preview hot key; ask only once it has launched, since the question
    // takes the key for an instant when no one holds it.
    static bool holdsHotKeys();
    qint64 processId() const;
    // The moment just before the application was started, for timing its launch.
    std::chrono::steady_clock::time_point startedAt() const { return started; }
    bool isRunning() const;
    // Asks the application to end (SIGTERM), as the session does when it ends.
    void terminate() { application.terminate(); }
    // True once the application has ended; its exit status then.
    bool waitUntilEnded();
    int exitStatus() const;

    // True once a log line containing `text` has been written.
    bool waitForLog(const QString& text);
    QString log() const;
    // When the first text of the log past its first `from` characters that contains `text`
    // arrived here, which is as soon as it was written while an event loop is served.
    std::optional<std::chrono::steady_clock::time_point> logArrival(const QString& text,
                                                                    qsizetype from) const;

    // The settings file it reads, and one stored value of it ("" when absent).
    QString settingsFile() const;
    QString storedSetting(const QString& key) const;
    // How many generate requests the stand-in has answered.
    int requestCount() const;
    // The body of each, in order.
    QList<QByteArray> requests() const;

    // Another `quillet` started with the same settings; returns its exit status and output.
    struct Run {
        int status;
        QString output;
    };
    Run runSecondCopy() const;
    // `quillet` with `arguments`, `input` on its standard input and the same settings, run to its
    // end.
    Run runCommand(const QStringList& arguments, const QByteArray& input = {}) const;
    // The same, started and left running, for a command whose answer waits on the user; finish()
    // waits for its end.
    std::unique_ptr<QProcess> startCommand(const QStringList& arguments) const;
    static Run finish(QProcess& command);
    // `quillet polish` with `arguments` and `draft` on its standard input, with the same settings
    // and desktop; its standard output (and error) and exit status.
    Run polishFromTerminal(const QStringList& arguments, const QByteArray& draft) const;

private:
    QProcessEnvironment environment() const;
    void readLog();

    QTemporaryDir folder;
    // Outlasts the application, which may read it until it ends.
    std::optional<PrivateKeyring> keyring;
    QProcess standIn;
    QProcess application;
    QString logged;
    // The log's length after each read, and when that read was.
    std::vector<std::pair<qsizetype, std::chrono::steady_clock::time_point>> reads;
    std::chrono::steady_clock::time_point started;
};
