/*
 * Replaces Qt's message handler for the object's lifetime and keeps the lines whose category lies
 * under Log::subsystem. The handler is a static function, so it finds its object through the
 * file's active pointer, which has room for one capture at a time.
 */
#include "support/LogCapture.h"

#include "Core/Log.h"

#include <ostream>

namespace {
LogCapture* active = nullptr;
}

LogCapture::LogCapture() : previous(qInstallMessageHandler(&LogCapture::handle)) {
    active = this;
}

LogCapture::~LogCapture() {
    // Cleared first, so the handler no longer writes to this object.
    active = nullptr;
    qInstallMessageHandler(previous);
}

std::vector<QString> LogCapture::messages(const QString& channel) const {
    std::vector<QString> result;
    for (const auto& line : captured)
        if (line.channel == channel)
            result.push_back(line.message);
    return result;
}

// A category of the subsystem, a dot and "polish" is kept as channel "polish"; other lines are
// dropped, and none are passed to the previous handler.
void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString prefix = QString::fromLatin1(Log::subsystem) + u'.';
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if (active && category.startsWith(prefix))
        active->captured.push_back({category.mid(prefix.size()), type, message});
}

void PrintTo(const LoggedLine& line, std::ostream* out) {
    *out << line.channel.toStdString() << " [" << int(line.level) << "] "
         << line.message.toStdString();
}
