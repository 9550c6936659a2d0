/*
 * Each accessor builds its channel on first use and returns the same object from then on; messages
 * go out through that channel's own category, so Qt's logging rules can filter the channels
 * separately.
 */
#include "Core/Log.h"

namespace Log {

// The name "polish" gives the category "app.quillet.Quillet.polish".
Channel::Channel(const char* name)
    : categoryName(QByteArray(subsystem) + '.' + name), category(categoryName.constData()) {}

void Channel::info(const QString& message) const {
    // Without noquote() Qt would put the message in quotation marks and escape characters in it.
    qCInfo(category).noquote() << message;
}

void Channel::error(const QString& message) const {
    qCCritical(category).noquote() << message;
}

const Channel& polish() {
    static const Channel channel("polish");
    return channel;
}

const Channel& capture() {
    static const Channel channel("capture");
    return channel;
}

const Channel& replace() {
    static const Channel channel("replace");
    return channel;
}

const Channel& engine() {
    static const Channel channel("engine");
    return channel;
}

const Channel& startup() {
    static const Channel channel("startup");
    return channel;
}

} // namespace Log
