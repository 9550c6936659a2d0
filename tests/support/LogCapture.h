#pragma once
// Collects the lines logged while it exists, so a test can assert what was logged and at which
// level.

#include <QString>
#include <QtGlobal>

#include <vector>

struct LoggedLine {
    QString channel; // "polish", "capture", "replace" or "engine"
    QtMsgType level;
    QString message;

    bool operator==(const LoggedLine&) const = default;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LoggedLine>& lines() const { return captured; }
    // The messages of one channel, in order.
    std::vector<QString> messages(const QString& channel) const;
    void clear() { captured.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::vector<LoggedLine> captured;
    QtMessageHandler previous;
};

// Lets GoogleTest print a logged line in a failure message.
void PrintTo(const LoggedLine& line, std::ostream* out);
