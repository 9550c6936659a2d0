#pragma once
// Calls to an application's accessible object on libatspi's own connection to it (for GTK a socket
// of the application's own, past the bus daemon), several sent at once where none depends on
// another: the application answers them in one go, one wait instead of one each, before it gets
// to anything else such as redrawing a window whose focus just changed.

#include "Platform/Linux/AtspiRef.h"

#include <dbus/dbus.h>

#include <QtGlobal>

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace AtspiPeer {

// An application that has not answered in this time is taken as hung; one that joined the desktop
// less than `startupMs` ago is waited for until then, as it may still be setting up its tree.
// libatspi's own calls get the same bounds.
inline constexpr int callTimeoutMs = 1000;
inline constexpr int startupMs = 2000;

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// A call of `method` of `interface` on `object`, with its integer arguments; null when the object
// has no address.
Message call(AtspiAccessible* object, const char* interface, const char* method,
             std::initializer_list<qint32> arguments = {});
// Sends every call, then waits for the answers, each within the bounds above; the answer to a
// call that failed is null.
std::vector<Message> exchange(AtspiAccessible* object, std::vector<Message> calls);
// The answer to one call.
Message ask(AtspiAccessible* object, Message call);

// The arguments of an answer; none when it is not of that shape.
std::optional<QString> stringOf(const Message& answer);
std::optional<std::pair<qint32, qint32>> pairOf(const Message& answer);
std::optional<std::vector<quint32>> wordsOf(const Message& answer);

} // namespace AtspiPeer
