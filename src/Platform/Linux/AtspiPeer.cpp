/*
 * Builds D-Bus method calls to an accessible object, sends them as a batch on the connection
 * libatspi holds to its application, and unpacks the replies. Messages made by call() go through
 * exchange(), whose answers line up by index with the calls; stringOf(), pairOf() and wordsOf()
 * then read one answer each. A call that could not be built, sent or answered travels on as a null
 * Message, which those readers turn into an empty optional.
 */
#include "Platform/Linux/AtspiPeer.h"

#include <sys/time.h>

namespace AtspiPeer {
namespace {

// A non-null result also vouches for `app`, the bus name and the path, which call() and
// timeoutFor() use without checks of their own. The connection stays libatspi's: no reference is
// taken here.
DBusConnection* connectionOf(AtspiAccessible* object) {
    const AtspiObject* address = ATSPI_OBJECT(object);
    return address->app && address->app->bus && address->app->bus_name && address->path
               ? address->app->bus
               : nullptr;
}

// How long `object`'s application is waited for, counted as libatspi counts it for its calls.
int timeoutFor(AtspiAccessible* object) {
    const timeval added = ATSPI_OBJECT(object)->app->time_added;
    timeval now{};
    gettimeofday(&now, nullptr);
    // The microsecond part may be negative: from 3.9 s to 5.1 s gives 2000 - 800 = 1200 ms.
    const qint64 age =
        qint64(now.tv_sec - added.tv_sec) * 1000 + (now.tv_usec - added.tv_usec) / 1000;
    // An application 300 ms old gets 1700 ms; at 1500 ms only 500 would remain, so the 1000 ms
    // floor applies.
    return int(qMax(qint64(callTimeoutMs), startupMs - age));
}

// The first argument of `answer`, when it is of `type`.
std::optional<DBusMessageIter> firstOf(const Message& answer, int type) {
    DBusMessageIter argument;
    if (!answer || !dbus_message_iter_init(answer.get(), &argument) ||
        dbus_message_iter_get_arg_type(&argument) != type)
        return std::nullopt;
    // The iterator points into the message, so `answer` must outlive it.
    return argument;
}

} // namespace

Message call(AtspiAccessible* object, const char* interface, const char* method,
             std::initializer_list<qint32> arguments) {
    if (!connectionOf(object))
        return nullptr;
    const AtspiObject* address = ATSPI_OBJECT(object);
    Message message(
        dbus_message_new_method_call(address->app->bus_name, address->path, interface, method));
    DBusMessageIter appended;
    if (message)
        dbus_message_iter_init_append(message.get(), &appended);
    for (const qint32 argument : arguments) {
        const dbus_int32_t value = argument;
        if (message && !dbus_message_iter_append_basic(&appended, DBUS_TYPE_INT32, &value))
            message.reset();
    }
    return message;
}

std::vector<Message> exchange(AtspiAccessible* object, std::vector<Message> calls) {
    DBusConnection* connection = connectionOf(object);
    // timeoutFor() dereferences `app`, so it runs only once the connection is known to exist.
    const int timeout = connection ? timeoutFor(object) : 0;
    std::vector<std::unique_ptr<DBusPendingCall, decltype(&dbus_pending_call_unref)>> pending;
    for (const Message& message : calls) {
        DBusPendingCall* sent = nullptr;
        if (!connection || !message ||
            !dbus_connection_send_with_reply(connection, message.get(), &sent, timeout))
            sent = nullptr;
        // A failed send still takes a slot, which keeps answers at the index of their call.
        pending.emplace_back(sent, &dbus_pending_call_unref);
    }
    std::vector<Message> answers;
    for (const auto& call : pending) {
        if (!call) {
            answers.emplace_back();
            continue;
        }
        // The timeouts all run from sending, so blocking on one call after another does not add
        // them up. A timeout yields an error reply, which the type check below turns into null.
        dbus_pending_call_block(call.get());
        Message answer(dbus_pending_call_steal_reply(call.get()));
        if (answer && dbus_message_get_type(answer.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN)
            answer.reset();
        answers.push_back(std::move(answer));
    }
    return answers;
}

Message ask(AtspiAccessible* object, Message call) {
    std::vector<Message> calls;
    calls.push_back(std::move(call));
    return std::move(exchange(object, std::move(calls)).front());
}

std::optional<QString> stringOf(const Message& answer) {
    std::optional<DBusMessageIter> argument = firstOf(answer, DBUS_TYPE_STRING);
    if (!argument)
        return std::nullopt;
    const char* text = nullptr;
    // `text` belongs to the message; the QString is a copy.
    dbus_message_iter_get_basic(&*argument, &text);
    return QString::fromUtf8(text);
}

std::optional<std::pair<qint32, qint32>> pairOf(const Message& answer) {
    std::optional<DBusMessageIter> argument = firstOf(answer, DBUS_TYPE_INT32);
    if (!argument)
        return std::nullopt;
    dbus_int32_t first = 0;
    dbus_message_iter_get_basic(&*argument, &first);
    if (!dbus_message_iter_next(&*argument) ||
        dbus_message_iter_get_arg_type(&*argument) != DBUS_TYPE_INT32)
        return std::nullopt;
    dbus_int32_t second = 0;
    dbus_message_iter_get_basic(&*argument, &second);
    return std::pair{qint32(first), qint32(second)};
}

std::optional<std::vector<quint32>> wordsOf(const Message& answer) {
    std::optional<DBusMessageIter> argument = firstOf(answer, DBUS_TYPE_ARRAY);
    if (!argument || dbus_message_iter_get_element_type(&*argument) != DBUS_TYPE_UINT32)
        return std::nullopt;
    DBusMessageIter array;
    dbus_message_iter_recurse(&*argument, &array);
    const dbus_uint32_t* words = nullptr;
    int count = 0;
    dbus_message_iter_get_fixed_array(&array, &words, &count);
    // An empty array gives an empty vector, distinct from the nullopt for a wrong shape.
    return std::vector<quint32>(words, words + count);
}

} // namespace AtspiPeer
