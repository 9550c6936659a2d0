/*
 * Reads, owns and lends the X11 CLIPBOARD selection over an xcb connection of its own. handle()
 * serves other clients and records the answers to our requests, which the waiting methods look for
 * after pumping events. Reading asks the owner for TARGETS and converts the wanted ones in turn.
 * Owning fills `served`, takes a server time and claims the selection. A loan serves a text while
 * `owed` keeps the contents it stands in for. Without a connection, reads come back empty or
 * absent and writes do nothing.
 */
#include "Platform/Linux/X11Clipboard.h"

#include "Core/Log.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <QAbstractEventDispatcher>
#include <QSet>
#include <QSocketNotifier>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include <X11/Xlib.h>
#include <poll.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace {

// A reply of ours waits on the connection this long at a time, serving the main loop between.
constexpr int replyPollMilliseconds = 2;
// An INCR transfer to a client that stopped taking pieces is dropped after this long.
constexpr double transferIdleBound = 5.0;
// What a quit waits for a clipboard manager to take the clipboard over.
constexpr std::chrono::milliseconds handOverBound{2000};
// Data above this size goes by INCR, in pieces of this size.
constexpr qsizetype incrementalPiece = 64 * 1024;
// A clipboard larger than this is not copied: it could not be given back without that much memory.
constexpr qsizetype contentsByteLimit = qsizetype(512) * 1024 * 1024;

// Offered along with a lent text, so that clipboard managers which know the hint can leave the
// text out of their history. write() does not count a request for it as a read of the loan.
const QByteArray managerHint = QByteArrayLiteral("x-kde-passwordManagerHint");
const QByteArray managerHintSecret = QByteArrayLiteral("secret");

// The same clock that waitFor() holds its deadlines against.
double now() {
    return Platform::mainQueue().now();
}

// A type of XCB_NONE means that the property does not exist or could not be read. `format` is the
// size of one unit in bits.
struct Property {
    xcb_atom_t type = XCB_NONE;
    int format = 0;
    QByteArray bytes;
};

} // namespace

namespace {
// Targets that read() leaves out when it copies the clipboard, since they drive the exchange and
// hold no contents. write() answers TARGETS and TIMESTAMP from its own state.
bool isProtocolTarget(const QString& name) {
    // Asking for the last three would change the selection, not read it.
    static const QSet<QString> protocol = {
        QStringLiteral("TARGETS"),         QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"),       QStringLiteral("SAVE_TARGETS"),
        QStringLiteral("DELETE"),          QStringLiteral("INSERT_SELECTION"),
        QStringLiteral("INSERT_PROPERTY"),
    };
    return protocol.contains(name);
}

// Which of these text() gets is decided by the owner's order in TARGETS, not by the order here.
bool isTextTarget(const QString& name) {
    return name == QLatin1String("UTF8_STRING") ||
           name == QLatin1String("text/plain;charset=utf-8") || name == QLatin1String("STRING");
}
} // namespace

// One target of what we own, as it goes on the wire.
struct Served {
    // `target` is the name a client asks for, `type` what the written property is marked with.
    // They are the same atom unless the contents were read from an owner that used another type.
    PasteboardRepresentation representation;
    xcb_atom_t target;
    xcb_atom_t type;
    int format;
};

// An INCR transfer to another client. It holds its own `data`, so it can run to its end after
// `served` has been cleared. For 150000 bytes `sent` goes 65536, 131072, 150000, and then 150001
// once the empty closing piece is out, which is how handle() knows that it is finished.
struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    QByteArray data;
    qsizetype sent = 0;
    double lastActivity = 0;
};

// The connection with its state. The window is both the owner of what we serve and the requestor
// of what we read. `notified` and the two arrival fields are the slots in which handle() leaves an
// answer for the method waiting for it; they are reset before the wait.
struct X11Clipboard::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    std::map<QByteArray, xcb_atom_t> atoms;
    std::map<xcb_atom_t, QString> names;

    std::vector<Served> served;
    bool owning = false;
    // True only while `owning` is: lend() copies it from there, and losing the selection clears
    // both.
    bool lent = false;
    // What the clipboard held before the loan. read() returns it in place of the lent text, and
    // handOverToManager() puts it back.
    std::vector<PasteboardRepresentation> owed;
    xcb_timestamp_t ownedSince = XCB_CURRENT_TIME;
    // When a client last took data during the loan; unset until one does.
    std::optional<double> loanRead;
    std::vector<Transfer> transfers;
    // The wire type and format each target was read with, to serve it back the same way.
    std::map<QString, std::pair<xcb_atom_t, int>> wireTypes;

    qint64 changes = 0;
    // The owner at the last look. own() updates it too, so that changeCount() does not count our
    // own claim a second time.
    xcb_window_t lastOwner = 0;

    std::optional<xcb_selection_notify_event_t> notified;
    bool propertyArrived = false;
    std::optional<xcb_timestamp_t> timeArrived;

    xcb_atom_t clipboard = 0, targets = 0, multiple = 0, timestamp = 0, incr = 0, atomPair = 0,
               reading = 0, clock = 0, utf8 = 0;

    // Set on the way out, when the main queue is gone already.
    bool closing = false;
    double moment() const { return closing ? 0 : now(); }

    explicit Connection(xcb_connection_t* connection) : c(connection) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        // Property changes of this window carry both the clock for serverTime() and the pieces of
        // an incoming INCR transfer.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        clipboard = atom("CLIPBOARD");
        targets = atom("TARGETS");
        multiple = atom("MULTIPLE");
        timestamp = atom("TIMESTAMP");
        incr = atom("INCR");
        atomPair = atom("ATOM_PAIR");
        reading = atom("QUILLET_CLIPBOARD");
        clock = atom("QUILLET_CLOCK");
        utf8 = atom("UTF8_STRING");
        // The notifier is also the context of the dispatcher connection below, so both ways into
        // pump() end when it is destroyed.
        notifier =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { pump(); });
        // Waiting for a reply reads whatever events came before it off the socket, where the
        // notifier no longer sees them: they are handled before the loop sleeps.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, notifier.get(),
                                [this] { pump(); });
    }

    ~Connection() {
        // The hand-over still needs the connection. After it the notifier goes before the
        // disconnect, so that nothing watches a closed descriptor.
        handOverToManager();
        notifier.reset();
        xcb_disconnect(c);
    }

    // An xcb connection does not recover from an error, so the waiting loops test this to end.
    bool alive() const { return !xcb_connection_has_error(c); }

    // Creates the atom when the server does not have it and remembers it in both directions. A
    // failure returns XCB_NONE and is not remembered, so the next call asks again.
    xcb_atom_t atom(const QByteArray& name) {
        if (const auto found = atoms.find(name); found != atoms.end())
            return found->second;
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        if (result) {
            atoms[name] = result;
            names[result] = QString::fromLatin1(name);
        }
        return result;
    }

    // An empty name means that the look-up failed; read() skips such a target.
    QString atomName(xcb_atom_t atom) {
        if (const auto found = names.find(atom); found != names.end())
            return found->second;
        xcb_get_atom_name_reply_t* reply =
            xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
        QString name;
        if (reply) {
            const QByteArray raw(xcb_get_atom_name_name(reply),
                                 xcb_get_atom_name_name_length(reply));
            name = QString::fromLatin1(raw);
            atoms[raw] = atom;
            names[atom] = name;
        }
        std::free(reply);
        return name;
    }

    // 0 stands for a selection without an owner and for a failed request alike.
    xcb_window_t ownerOf(xcb_atom_t selection) {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
        const xcb_window_t owner = reply ? reply->owner : 0;
        std::free(reply);
        return owner;
    }

    // The length is counted in 4-byte units, so UINT32_MAX / 4 asks for the whole property in one
    // go. With `remove` the server deletes it once read, which in an INCR transfer is the signal
    // for the owner to send the next piece.
    Property property(xcb_window_t on, xcb_atom_t name, bool remove) {
        Property result;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, remove, on, name, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
            nullptr);
        if (reply) {
            result.type = reply->type;
            result.format = reply->format;
            result.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                      xcb_get_property_value_length(reply));
        }
        std::free(reply);
        return result;
    }

    // A server timestamp, taken from the change of a property of our own window.
    xcb_timestamp_t serverTime() {
        timeArrived.reset();
        // Appending nothing leaves the property as it is, yet the server still reports a change
        // with its time.
        xcb_change_property(c, XCB_PROP_MODE_APPEND, window, clock, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c);
        while (!timeArrived && alive())
            if (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
                // Other events that come first are handled here as well, or they would be lost,
                // being off the queue already.
                handle(event);
                std::free(event);
            }
        return timeArrived.value_or(XCB_CURRENT_TIME);
    }

    // Handles the events that are there without blocking, drops stalled transfers and sends what
    // the handlers wrote. It can change `served`, `owed` and `transfers`, so no iterator into them
    // may be held across a call.
    void pump() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            handle(event);
            std::free(event);
        }
        const double time = moment();
        // With the bound of 5.0, a transfer last active at 10.0 is still kept at 15.0 and dropped
        // at 15.1.
        std::erase_if(transfers, [time](const Transfer& transfer) {
            return time - transfer.lastActivity > transferIdleBound;
        });
        xcb_flush(c);
    }

    void handle(const xcb_generic_event_t* event) {
        // The top bit marks events sent by another client. A SelectionNotify comes that way, so
        // without the mask it would match no case.
        switch (event->response_type & ~0x80) {
        case XCB_SELECTION_REQUEST:
            serve(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
            break;
        case XCB_SELECTION_CLEAR: {
            const auto& clear = *reinterpret_cast<const xcb_selection_clear_event_t*>(event);
            if (clear.selection == clipboard) {
                // Another client has taken the clipboard, which ends a loan too. `owed` is
                // forgotten, since putting it back would replace newer contents.
                owning = lent = false;
                served.clear();
                owed.clear();
            }
            break;
        }
        case XCB_SELECTION_NOTIFY: {
            const auto& notify = *reinterpret_cast<const xcb_selection_notify_event_t*>(event);
            // The copy outlives the event, which the caller frees after handle() returns.
            if (notify.requestor == window)
                notified = notify;
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& change = *reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (change.window == window && change.atom == clock)
                timeArrived = change.time;
            else if (change.window == window && change.atom == reading &&
                     change.state == XCB_PROPERTY_NEW_VALUE)
                propertyArrived = true;
            else if (change.state == XCB_PROPERTY_DELETE)
                for (Transfer& transfer : transfers)
                    if (transfer.requestor == change.window && transfer.property == change.atom) {
                        // The requestor deletes the property once it has read it, which asks for
                        // the next piece.
                        sendPiece(transfer);
                        break;
                    }
            // Finished transfers are removed after the loop above, which is still walking the
            // vector when it sends.
            std::erase_if(transfers, [](const Transfer& t) { return t.sent > t.data.size(); });
            break;
        }
        default: // errors of requests to clients that have gone, and events of no interest
            break;
        }
    }

    void serve(const xcb_selection_request_event_t& request) {
        xcb_selection_notify_event_t answer{};
        answer.response_type = XCB_SELECTION_NOTIFY;
        answer.time = request.time;
        answer.requestor = request.requestor;
        answer.selection = request.selection;
        answer.target = request.target;
        // XCB_NONE tells the requestor that it was refused; it stays so unless a write below
        // succeeds. The answer goes out in either case, so that the requestor is not left waiting.
        answer.property = XCB_NONE;
        // Clients from before ICCCM 2 name no property: the target is the property.
        const xcb_atom_t into = request.property ? request.property : request.target;
        if (request.selection == clipboard && owning) {
            if (request.target == multiple && request.property) {
                // The property holds pairs of a target and the property to put it in. Sixteen
                // bytes are four atoms, so two pairs; a leftover single atom is passed over, and
                // data that is not 32 bits wide counts as no pairs.
                Property pairs = property(request.requestor, request.property, false);
                auto* atomsOf = reinterpret_cast<uint32_t*>(pairs.bytes.data());
                const qsizetype count = pairs.format == 32 ? pairs.bytes.size() / 4 : 0;
                for (qsizetype index = 0; index + 1 < count; index += 2)
                    if (!write(request.requestor, atomsOf[index], atomsOf[index + 1]))
                        atomsOf[index + 1] = XCB_NONE;
                // The list goes back with XCB_NONE in place of the property of a pair that was
                // refused, which tells the requestor which ones it got.
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                    atomPair, 32, uint32_t(count), atomsOf);
                answer.property = request.property;
            } else if (write(request.requestor, request.target, into)) {
                answer.property = into;
            }
        }
        // Sent after the properties are written, as the requestor reads them when this arrives.
        xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&answer));
        xcb_flush(c);
    }

    // Puts one target into a property of the requestor. False means that the target is not served
    // and nothing was written; serve() turns that into a refusal.
    bool write(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t into) {
        if (target == targets) {
            std::vector<uint32_t> list{targets, multiple, timestamp};
            for (const Served& entry : served)
                list.push_back(entry.target);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, into, XCB_ATOM_ATOM, 32,
                                uint32_t(list.size()), list.data());
            return true;
        }
        if (target == timestamp) {
            const uint32_t since = ownedSince;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, into, XCB_ATOM_INTEGER, 32, 1,
                                &since);
            return true;
        }
        const auto entry = std::find_if(served.begin(), served.end(),
                                        [target](const Served& s) { return s.target == target; });
        // A MULTIPLE inside a MULTIPLE is refused here.
        if (entry == served.end() || target == multiple)
            return false;
        if (lent && entry->representation.type != QLatin1String(managerHint))
            loanRead = moment();
        const QByteArray& data = entry->representation.data;
        // INCR is kept to 8-bit data, because sendPiece() writes format 8 and cuts at arbitrary
        // bytes.
        if (entry->format == 8 && data.size() > incrementalPiece) {
            const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            // We must be listening on the requestor's window before INCR is announced, or its
            // first deletion could be missed and the transfer would not start.
            xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &events);
            const auto size = uint32_t(data.size());
            // INCR announces the size in place of the data; the pieces follow from sendPiece().
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, into, incr, 32, 1, &size);
            transfers.push_back({requestor, into, entry->type, data, 0, moment()});
            return true;
        }
        // The server counts units, not bytes: 400 bytes of format 32 are 100 units. own() has kept
        // out data that does not divide evenly.
        const int unit = entry->format / 8;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, into, entry->type,
                            uint8_t(entry->format), uint32_t(data.size() / unit), data.constData());
        return true;
    }

    // The next piece of an INCR transfer, after the requestor took the one before; an empty
    // piece ends it.
    void sendPiece(Transfer& transfer) {
        // At the end of the data this gives 0, which makes the empty closing piece.
        const qsizetype size = std::min(incrementalPiece, transfer.data.size() - transfer.sent);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property,
                            transfer.type, 8, uint32_t(std::max<qsizetype>(size, 0)),
                            transfer.data.constData() + transfer.sent);
        // Past the end once the empty piece is out.
        transfer.sent += size > 0 ? size : 1;
        // A piece sent moves both the idle bound and, during a loan, the time of the last read, so
        // a long paste counts as still reading.
        transfer.lastActivity = moment();
        if (lent)
            loanRead = transfer.lastActivity;
    }

    // Waits until `condition` holds, and gives false when the deadline passes or the connection
    // fails. The condition is tested before the deadline, so an answer that is already there
    // counts even when time is up. The main loop runs in between, so other work may have happened
    // by the time this returns.
    bool waitFor(const std::function<bool()>& condition, double deadline) {
        MainQueue& queue = Platform::mainQueue();
        for (;;) {
            pump();
            if (condition())
                return true;
            if (!alive() || queue.now() >= deadline)
                return false;
            // Waits on the connection for a moment, so that an answer is taken up the moment it
            // comes, then lets the main loop run.
            pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&ready, 1, replyPollMilliseconds);
            queue.runSlice(0);
        }
    }

    // What the owner serves under `target`; none when it refuses. `timedOut` is set when the
    // deadline passed first. INCR data moves the deadline on while it keeps arriving, up to
    // `latest`.
    std::optional<Property> convert(xcb_atom_t target, double& deadline, double latest,
                                    bool& timedOut) {
        // Clears what an earlier request left behind, so that neither an old answer nor an old
        // property is taken for this one.
        notified.reset();
        xcb_delete_property(c, window, reading);
        xcb_convert_selection(c, window, clipboard, target, reading, XCB_CURRENT_TIME);
        xcb_flush(c);
        // Comparing the target passes over a late answer to a request for another target that was
        // given up.
        if (!waitFor([&] { return notified && notified->target == target; }, deadline)) {
            timedOut = true;
            return std::nullopt;
        }
        // A refusal leaves `timedOut` alone, so that read() can skip this target and go on with
        // the next.
        if (notified->property == XCB_NONE)
            return std::nullopt;
        // From here on the flag stands for pieces. For INCR, the deleting read below also tells
        // the owner to begin sending.
        propertyArrived = false;
        Property first = property(window, reading, true);
        if (first.type != incr)
            return first;
        Property whole;
        for (;;) {
            // A fresh bound for the next piece, cut off at `latest`. `deadline` is the caller's
            // variable, so the extension carries over to the targets after this one.
            deadline = std::min(latest, moment() + Pasteboard::readBound);
            if (!waitFor([this] { return propertyArrived; }, deadline)) {
                timedOut = true;
                return std::nullopt;
            }
            propertyArrived = false;
            Property piece = property(window, reading, true);
            if (piece.type == XCB_NONE)
                continue; // the notice of a piece already taken
            // A property that exists but is empty ends the transfer, unlike a missing one.
            if (piece.bytes.isEmpty())
                return whole;
            whole.type = piece.type;
            whole.format = piece.format;
            whole.bytes += piece.bytes;
            if (whole.bytes.size() > contentsByteLimit) {
                // Too much data is reported like a timeout, which makes read() give up the whole
                // clipboard and not just this target.
                timedOut = true;
                return std::nullopt;
            }
        }
    }

    // The targets `wanted` takes, in the owner's order, with the bytes served under each; a target
    // refused is left out, and `firstOnly` stops at the first one served. Of what we own
    // ourselves, a loan reads as what it stands in for unless `loanItself`. None when the owner
    // did not serve them all in time.
    std::optional<std::vector<PasteboardRepresentation>>
    read(const std::function<bool(const QString&)>& wanted, bool firstOnly, bool loanItself) {
        // A pending loss of the selection is taken in first, so that `lent` and `served` are
        // current.
        pump();
        std::vector<PasteboardRepresentation> result;
        const xcb_window_t owner = ownerOf(clipboard);
        if (!owner)
            return result;
        // Our own contents are answered from memory, without a round trip through the server.
        if (owner == window) {
            // contents() is the caller that reads this way, and its filter takes everything, so
            // `owed` is returned unfiltered.
            if (lent && !loanItself)
                return owed;
            for (const Served& entry : served)
                if (wanted(entry.representation.type))
                    result.push_back(entry.representation);
            return result;
        }
        const double start = moment();
        double deadline = start + Pasteboard::readBound;
        const double latest = start + Pasteboard::incrementalReadBound;
        bool timedOut = false;
        const auto list = convert(targets, deadline, latest, timedOut);
        // An owner that refuses TARGETS, or answers with something other than 32-bit atoms, counts
        // as one that did not serve.
        if (!list || list->format != 32)
            return std::nullopt;
        // An owner may list a target twice; the set has it converted once.
        std::set<xcb_atom_t> seen;
        qsizetype total = 0;
        for (qsizetype offset = 0; offset + 4 <= list->bytes.size(); offset += 4) {
            uint32_t target = 0;
            std::memcpy(&target, list->bytes.constData() + offset, 4);
            const QString name = atomName(target);
            if (name.isEmpty() || isProtocolTarget(name) || !wanted(name) ||
                !seen.insert(target).second)
                continue;
            // Each target gets what is left of the one deadline, unless INCR data moved it on.
            deadline = std::max(deadline, start + Pasteboard::readBound);
            const auto data = convert(target, deadline, latest, timedOut);
            // One target that runs out of time fails the whole read: a partial copy would lose
            // contents when it is given back.
            if (timedOut)
                return std::nullopt;
            if (!data)
                continue; // refused: that target is not there to keep
            // The limit holds for the sum of the targets as well as for a single one.
            total += data->bytes.size();
            if (total > contentsByteLimit)
                return std::nullopt;
            // A format of 0 comes from a missing property. Storing 8 keeps own() from dividing by
            // zero.
            wireTypes[name] = {data->type, data->format ? data->format : 8};
            result.push_back({name, data->bytes});
            if (firstOnly)
                break;
        }
        return result;
    }

    // Takes the clipboard with these representations. The list is complete before the claim, so a
    // request that follows at once can be answered.
    void own(std::vector<PasteboardRepresentation> representations) {
        pump();
        served.clear();
        for (PasteboardRepresentation& representation : representations) {
            const xcb_atom_t target = atom(representation.type.toLatin1());
            const auto wire = wireTypes.find(representation.type);
            // A target that was not read before goes out as bytes, with its own name as the type.
            const auto [type, format] =
                wire != wireTypes.end() ? wire->second : std::pair(target, 8);
            // For format 32, which is 4 bytes a unit, 12 bytes are kept and 10 are dropped, as
            // they do not fill whole units.
            const bool whole = representation.data.size() % (format / 8) == 0;
            if (target && whole)
                served.push_back({std::move(representation), target, type, format});
        }
        // What was lent before ends here; lend() marks a new loan after this method returns.
        lent = false;
        owed.clear();
        loanRead.reset();
        // A real server time is needed because clients asking for TIMESTAMP are given this value.
        ownedSince = serverTime();
        xcb_set_selection_owner(c, window, clipboard, ownedSince);
        // The server may turn a claim down, so it is asked who owns the clipboard now.
        lastOwner = ownerOf(clipboard);
        owning = lastOwner == window;
        // Counted here because changeCount() compares owners and would not see us replacing our
        // own contents.
        ++changes;
    }

    void handOverToManager() {
        // Set before anything below handles events, since those paths ask for the time through
        // moment().
        closing = true;
        if (!owning || !alive())
            return;
        // own() takes its argument by value, so clearing `owed` inside it does not touch the
        // contents being put back.
        if (lent) {
            // The lent text is never the manager's to keep: what it stood in for goes instead.
            own(std::move(owed));
        }
        // Nothing to save, or no manager running to save it.
        if (served.empty() || !ownerOf(atom("CLIPBOARD_MANAGER")))
            return;
        notified.reset();
        const xcb_atom_t save = atom("SAVE_TARGETS");
        // Asks the manager to save our targets. It fetches them with ordinary requests to us,
        // which the loop below has to serve before the notice of completion can come.
        xcb_convert_selection(c, window, atom("CLIPBOARD_MANAGER"), save, reading,
                              XCB_CURRENT_TIME);
        xcb_flush(c);
        // The main loop is over: wait on the connection itself.
        const auto until = std::chrono::steady_clock::now() + handOverBound;
        while (!(notified && notified->target == save) && alive()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            // Each round waits for what is left of the bound, so a busy exchange does not extend
            // it.
            pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&ready, 1, int(left.count()));
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                handle(event);
                std::free(event);
            }
            xcb_flush(c);
        }
        Log::replace().info(notified && notified->target == save
                                ? QStringLiteral("Handed the clipboard to the clipboard manager")
                                : QStringLiteral("Clipboard manager did not take the clipboard"));
    }
};

X11Clipboard::X11Clipboard()
    // `quillet polish` runs without a display, and so without a clipboard.
    : X11Clipboard(X11::display() ? QByteArray(DisplayString(X11::display())) : QByteArray()) {}

X11Clipboard::X11Clipboard(const QByteArray& displayName) {
    if (displayName.isEmpty())
        return;
    xcb_connection_t* connection = xcb_connect(displayName.constData(), nullptr);
    // xcb_connect returns an object even on failure, and it has to be released. `x` stays null,
    // which the other methods test for.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    x = std::make_unique<Connection>(connection);
}

// Defined here because destroying `x` needs the complete Connection type.
X11Clipboard::~X11Clipboard() = default;

// No value means that the clipboard could not be read, which is different from an empty list: that
// one says there is nothing on it.
std::optional<std::vector<PasteboardItem>> X11Clipboard::contents() {
    if (!x)
        return std::vector<PasteboardItem>{};
    const auto representations = x->read([](const QString&) { return true; }, false, false);
    if (!representations)
        return std::nullopt;
    // An owner that offers no usable target still gives one item, though without representations.
    if (representations->empty() && !x->ownerOf(x->clipboard))
        return std::vector<PasteboardItem>{};
    return std::vector{PasteboardItem{*representations}};
}

// Reads a loan as the lent text itself, where contents() sees what it stands in for.
std::optional<QString> X11Clipboard::text() {
    const auto representations = x ? x->read(isTextTarget, true, true) : std::nullopt;
    if (!representations || representations->empty())
        return std::nullopt;
    const PasteboardRepresentation& text = representations->front();
    return text.type == QLatin1String("STRING") ? QString::fromLatin1(text.data)
                                                : QString::fromUtf8(text.data);
}

// The same UTF-8 bytes go under two names. A text with U+00E9 also gets STRING, as 0xE9 is below
// 0x100; one with U+20AC does not. An empty text gets all three.
std::vector<PasteboardRepresentation> X11Clipboard::textTargets(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::vector<PasteboardRepresentation> result{
        {QStringLiteral("UTF8_STRING"), utf8},
        {QStringLiteral("text/plain;charset=utf-8"), utf8},
    };
    // STRING is Latin-1: offered only when it can say the text.
    if (std::all_of(text.begin(), text.end(), [](QChar unit) { return unit.unicode() < 0x100; }))
        result.push_back({QStringLiteral("STRING"), text.toLatin1()});
    return result;
}

void X11Clipboard::own(std::vector<PasteboardRepresentation> targets) {
    if (x)
        x->own(std::move(targets));
}

void X11Clipboard::lend(const QString& text, std::vector<PasteboardRepresentation> owed) {
    if (!x)
        return;
    std::vector<PasteboardRepresentation> targets = textTargets(text);
    targets.push_back({QString::fromLatin1(managerHint), managerHintSecret});
    x->own(std::move(targets));
    // Set after own(), which clears both fields. If the claim failed there is no loan.
    x->lent = x->owning;
    x->owed = std::move(owed);
}

// Counts our own claims plus the owner changes noticed between calls, including the owner going
// away. Changes between two calls that end at the same owner add nothing.
qint64 X11Clipboard::changeCount() {
    if (!x)
        return 0;
    x->pump();
    if (const xcb_window_t owner = x->ownerOf(x->clipboard); owner != x->lastOwner) {
        x->lastOwner = owner;
        ++x->changes;
    }
    return x->changes;
}

// Once the loan is over the old time is withheld, even though `loanRead` may still hold it.
std::optional<double> X11Clipboard::lastLoanRead() const {
    return x && x->lent ? x->loanRead : std::nullopt;
}

std::optional<qint64> X11Clipboard::ownerProcessId() {
    if (!x)
        return std::nullopt;
    const xcb_window_t owner = x->ownerOf(x->clipboard);
    // Our own window is left out, so an answer names another client's process.
    if (!owner || owner == x->window)
        return std::nullopt;
    // Asks the X-Resource extension which local process the owner's client belongs to.
    const xcb_res_client_id_spec_t asked{owner, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    xcb_res_query_client_ids_reply_t* reply =
        xcb_res_query_client_ids_reply(x->c, xcb_res_query_client_ids(x->c, 1, &asked), nullptr);
    std::optional<qint64> pid;
    if (reply)
        for (auto ids = xcb_res_query_client_ids_ids_iterator(reply); ids.rem;
             xcb_res_client_id_value_next(&ids)) {
            const auto& [answered, bytes] = *ids.data;
            // The length is in bytes, so a single 32-bit pid has 4. Entries of another kind or
            // size leave `pid` as it was.
            if ((answered.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                bytes == sizeof(uint32_t))
                pid = *xcb_res_client_id_value_value(ids.data);
        }
    std::free(reply);
    return pid;
}
