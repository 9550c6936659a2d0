/*
 * Reads and writes the clipboard over a Wayland connection of its own, through the wlroots
 * data-control protocol. Compositor events arrive through static listeners, run by the socket
 * notifier or by a round trip made before a read or write. Contents this process wrote stay in
 * memory and are sent to clients that ask, while another client's are known only by format until
 * they are read through a pipe. A write counts as a change at once, so the compositor's echo of it
 * is not counted again. A loan offers a text and keeps the owed items to report as the contents.
 */
#include "Platform/Wayland/DataControlPasteboard.h"

#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A reader that takes longer than this for what Quillet serves gets no more of it.
constexpr int transferBoundMs = 1000;
// Far beyond any clipboard a user would want back, and small enough to hold.
constexpr qsizetype maximumBytes = 64 * 1024 * 1024;
constexpr qsizetype chunkBytes = 64 * 1024;

const QString plainTextFormat = QStringLiteral("text/plain");
// What clipboard managers look for to leave an entry out of their history.
const QString managerHint = QStringLiteral("x-kde-passwordManagerHint");
// What GTK, Qt and X11 clients look for text under, the usual first.
const QStringList textFormats = {QStringLiteral("text/plain;charset=utf-8"), plainTextFormat,
                                 QStringLiteral("UTF8_STRING"), QStringLiteral("TEXT"),
                                 QStringLiteral("STRING")};

// Callers know plain text by Pasteboard's own type name, other clients by its MIME type;
// formatOf() turns it back. Other formats pass unchanged.
QString typeOf(const QString& format) {
    return format == plainTextFormat ? QString::fromLatin1(Pasteboard::plainTextType) : format;
}

QString formatOf(const QString& type) {
    return type == QLatin1String(Pasteboard::plainTextType) ? plainTextFormat : type;
}

// Milliseconds left of `bound` since `clock` started, at least 0.
int remaining(const QElapsedTimer& clock, int bound) {
    return int(qMax<qint64>(0, bound - clock.elapsed()));
}

std::vector<PasteboardRepresentation> textRepresentations(const QString& text) {
    std::vector<PasteboardRepresentation> representations;
    for (const QString& format : textFormats)
        representations.push_back({format, text.toUtf8()});
    return representations;
}

// One item, the first representation of a type winning.
std::vector<PasteboardRepresentation> merged(const std::vector<PasteboardItem>& items) {
    std::vector<PasteboardRepresentation> result;
    QStringList formats;
    // Formats are compared after translation: Pasteboard's plain text type followed by text/plain
    // is one format, and the first one's data stays.
    for (const PasteboardItem& item : items)
        for (const PasteboardRepresentation& representation : item.representations)
            if (const QString format = formatOf(representation.type); !formats.contains(format)) {
                formats.append(format);
                result.push_back({format, representation.data});
            }
    return result;
}

void writeAll(int fd, const QByteArray& bytes) {
    // The reader may be slow, but must not hold up the main thread for long.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    QElapsedTimer clock;
    clock.start();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t sent = ::write(fd, bytes.constData() + written,
                                     size_t(qMin(chunkBytes, bytes.size() - written)));
        if (sent > 0) {
            written += sent;
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return;
        pollfd ready{fd, POLLOUT, 0};
        // One clock bounds all waits together: after 300 ms the next wait is at most 700 ms.
        if (poll(&ready, 1, remaining(clock, transferBoundMs)) <= 0)
            return;
    }
}

} // namespace

// Static functions with the signatures libwayland calls; they get the pasteboard back from the
// data pointer given when the listener was added. The tables are static because libwayland keeps
// pointers to them and does not copy them.
struct DataControlPasteboard::Listeners {
    static DataControlPasteboard* of(void* data) {
        return static_cast<DataControlPasteboard*>(data);
    }

    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t) {
        of(data)->announced(registry, name, interface);
    }
    // Needed though empty: libwayland aborts when an event has a null handler.
    static void globalRemoved(void*, wl_registry*, uint32_t) {}
    static void dataOffer(void* data, zwlr_data_control_device_v1*,
                          zwlr_data_control_offer_v1* offer) {
        of(data)->offered(offer);
    }
    static void selection(void* data, zwlr_data_control_device_v1*,
                          zwlr_data_control_offer_v1* offer) {
        of(data)->selected(offer);
    }
    static void finished(void* data, zwlr_data_control_device_v1* device) {
        // The seat went away; the clipboard can no longer be reached through it.
        zwlr_data_control_device_v1_destroy(device);
        of(data)->device = nullptr;
    }
    static void offerFormat(void* data, zwlr_data_control_offer_v1* offer, const char* format) {
        of(data)->formatOffered(offer, format);
    }
    static void send(void* data, zwlr_data_control_source_v1* source, const char* format,
                     int32_t fd) {
        of(data)->send(source, format, fd);
    }
    static void cancelled(void* data, zwlr_data_control_source_v1* source) {
        of(data)->cancelled(source);
    }

    static constexpr wl_registry_listener registry{&global, &globalRemoved};
    static constexpr zwlr_data_control_device_v1_listener device{&dataOffer, &selection, &finished};
    static constexpr zwlr_data_control_offer_v1_listener offer{&offerFormat};
    static constexpr zwlr_data_control_source_v1_listener source{&send, &cancelled};
};

// Null when there is no display, seat or data-control manager, or when the connection fails; the
// destructor then releases whatever was set up so far.
std::unique_ptr<DataControlPasteboard> DataControlPasteboard::connect() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    std::unique_ptr<DataControlPasteboard> pasteboard(new DataControlPasteboard(display));
    // The globals, then the device's first events: the clipboard as it is now.
    wl_display_roundtrip(display);
    if (!pasteboard->manager || !pasteboard->seat)
        return nullptr;
    pasteboard->device =
        zwlr_data_control_manager_v1_get_data_device(pasteboard->manager, pasteboard->seat);
    zwlr_data_control_device_v1_add_listener(pasteboard->device, &Listeners::device,
                                             pasteboard.get());
    if (wl_display_roundtrip(display) < 0)
        return nullptr;
    // Made last, as both round trips read the socket themselves. The raw pointer in the handler
    // holds because the pasteboard owns the notifier and drops it first.
    pasteboard->notifier =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display), QSocketNotifier::Read);
    QObject::connect(pasteboard->notifier.get(), &QSocketNotifier::activated,
                     [raw = pasteboard.get()] { raw->dispatch(); });
    return pasteboard;
}

DataControlPasteboard::DataControlPasteboard(wl_display* display) : display(display) {
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &Listeners::registry, this);
}

// The notifier goes first so that no event arrives for a half-destroyed object, and the connection
// last because the objects above are destroyed through it.
DataControlPasteboard::~DataControlPasteboard() {
    notifier.reset();
    forgetSelection();
    for (const auto& [offer, formats] : announcedOffers)
        zwlr_data_control_offer_v1_destroy(offer);
    if (source)
        zwlr_data_control_source_v1_destroy(source);
    if (device)
        zwlr_data_control_device_v1_destroy(device);
    if (manager)
        zwlr_data_control_manager_v1_destroy(manager);
    if (seat)
        wl_seat_destroy(seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
}

// The first seat and the first manager win. Binding version 1 keeps the compositor from sending
// events of later versions, such as primary_selection, for which the device listener has no
// handler.
void DataControlPasteboard::announced(wl_registry* from, quint32 name, const char* interface) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(from, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 && !manager)
        manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(from, name, &zwlr_data_control_manager_v1_interface, 1));
}

void DataControlPasteboard::dispatch() {
    if (wl_display_dispatch(display) < 0)
        // The compositor is gone; nothing more will come.
        notifier->setEnabled(false);
}

// Blocks until the compositor has handled all requests sent so far, and runs the listeners for the
// events that came before its reply. The source, the selection and the change count may differ
// afterwards, so callers look at them only then.
void DataControlPasteboard::catchUp() {
    wl_display_roundtrip(display);
}

void DataControlPasteboard::offered(zwlr_data_control_offer_v1* offer) {
    announcedOffers[offer];
    zwlr_data_control_offer_v1_add_listener(offer, &Listeners::offer, this);
}

void DataControlPasteboard::formatOffered(zwlr_data_control_offer_v1* offer, const char* format) {
    if (const auto found = announcedOffers.find(offer); found != announcedOffers.end())
        found->second.append(QString::fromUtf8(format));
}

void DataControlPasteboard::selected(zwlr_data_control_offer_v1* offer) {
    forgetSelection();
    // A null offer, meaning an empty clipboard, is not found and leaves the selection empty.
    if (const auto found = announcedOffers.find(offer); found != announcedOffers.end()) {
        selection = offer;
        selectionFormats = found->second;
        announcedOffers.erase(found);
    }
    // An offer is announced right before the selection it belongs to: any other is stale.
    for (const auto& [stale, formats] : announcedOffers)
        zwlr_data_control_offer_v1_destroy(stale);
    announcedOffers.clear();
    // own() counted its change when it made it. One write followed by another client's copy gives
    // two events and raises the count by two in all, not three.
    if (echoesDue > 0)
        --echoesDue;
    else
        ++changes;
}

void DataControlPasteboard::forgetSelection() {
    if (selection)
        zwlr_data_control_offer_v1_destroy(selection);
    selection = nullptr;
    selectionFormats.clear();
}

// The descriptor is ours to close in each case; a request for an old source or an unknown format
// gets an empty transfer.
void DataControlPasteboard::send(zwlr_data_control_source_v1* from, const char* format, int fd) {
    const QString wanted = QString::fromUtf8(format);
    if (from == source)
        for (const PasteboardRepresentation& representation : owned)
            if (representation.type == wanted) {
                // A clipboard manager asking just for the hint has not used the loan, so that does
                // not count as a read.
                if (lent && wanted != managerHint)
                    loanRead = Platform::mainQueue().now();
                writeAll(fd, representation.data);
                break;
            }
    close(fd);
}

// A replaced source no longer equals the current one, as own() has moved on by then, so only its
// protocol object is destroyed and the new contents stay.
void DataControlPasteboard::cancelled(zwlr_data_control_source_v1* from) {
    // Another client took the clipboard, or we replaced our own contents.
    if (from == source) {
        source = nullptr;
        owned.clear();
        lent = false;
        owed.clear();
    }
    zwlr_data_control_source_v1_destroy(from);
}

QStringList DataControlPasteboard::formats() {
    catchUp();
    // Our own formats come from memory. The compositor also offers our contents back to us, but
    // reading them through a pipe would wait for send(), which runs on this same thread.
    if (source) {
        QStringList held;
        for (const PasteboardRepresentation& representation : owned)
            held.append(representation.type);
        return held;
    }
    return selectionFormats;
}

// Reads one format until the other side closes the pipe. Nothing comes back on a timeout, an error
// or data over the maximum; a partial value is never returned, and empty data is a value of its
// own.
std::optional<QByteArray> DataControlPasteboard::receive(const QString& format, double deadline,
                                                         double latest) {
    int pipe[2];
    if (!selection || pipe2(pipe, O_CLOEXEC) != 0)
        return std::nullopt;
    zwlr_data_control_offer_v1_receive(selection, format.toUtf8().constData(), pipe[1]);
    // libwayland holds a duplicate for the request. Were ours left open, the read would never see
    // the end of the data.
    close(pipe[1]);
    wl_display_flush(display);
    MainQueue& queue = Platform::mainQueue();
    QByteArray bytes;
    char chunk[chunkBytes];
    for (;;) {
        // Seconds to milliseconds: 0.25 s left gives 250. Past the deadline the wait is 0, which
        // still takes data that is already there.
        const int wait = int(qMax(0.0, deadline - queue.now()) * 1000);
        pollfd ready{pipe[0], POLLIN, 0};
        if (poll(&ready, 1, wait) <= 0)
            break;
        const ssize_t got = ::read(pipe[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || bytes.size() + got > maximumBytes) {
            close(pipe[0]);
            return got == 0 ? std::optional(bytes) : std::nullopt;
        }
        bytes.append(chunk, got);
        // Data still coming in pieces is given a while longer, up to the latest.
        deadline = qMin(latest, qMax(deadline, queue.now() + Pasteboard::readBound));
    }
    close(pipe[0]);
    return std::nullopt;
}

void DataControlPasteboard::own(std::vector<PasteboardRepresentation> contents) {
    if (!device)
        return;
    // Emptying a clipboard that is empty already changes nothing, and the compositor tells of no
    // change: an echo awaited for it would swallow the next owner's.
    catchUp();
    if (contents.empty() && !source && !selection)
        return;
    zwlr_data_control_source_v1* replaced = nullptr;
    if (!contents.empty()) {
        replaced = zwlr_data_control_manager_v1_create_data_source(manager);
        zwlr_data_control_source_v1_add_listener(replaced, &Listeners::source, this);
        // Formats must be offered before the source becomes the selection; the protocol forbids
        // adding any later.
        for (const PasteboardRepresentation& representation : contents)
            zwlr_data_control_source_v1_offer(replaced, representation.type.toUtf8().constData());
    }
    // The old source is cancelled by the compositor and destroyed then.
    zwlr_data_control_device_v1_set_selection(device, replaced);
    source = replaced;
    owned = std::move(contents);
    lent = false;
    owed.clear();
    forgetSelection();
    ++echoesDue;
    ++changes;
    wl_display_flush(display);
}

std::optional<std::vector<PasteboardItem>> DataControlPasteboard::contents() {
    const QStringList held = formats();
    if (source) {
        // During a loan the owed items count as the contents, so that the borrowed text is not
        // taken for them.
        const std::vector<PasteboardRepresentation>& standing = lent ? owed : owned;
        if (standing.empty())
            return std::vector<PasteboardItem>{};
        std::vector<PasteboardItem> items{PasteboardItem{standing}};
        for (PasteboardRepresentation& representation : items.front().representations)
            representation.type = typeOf(representation.type);
        return items;
    }
    if (held.isEmpty())
        return std::vector<PasteboardItem>{};
    const double start = Platform::mainQueue().now();
    // All formats share this first deadline and the later limit. An extension inside receive()
    // changes only its own copy, so a slow format shortens what is left for the next.
    double deadline = start + Pasteboard::readBound;
    PasteboardItem item;
    for (const QString& format : held) {
        const std::optional<QByteArray> bytes =
            receive(format, deadline, start + Pasteboard::incrementalReadBound);
        // One unreadable format fails the whole read; nothing, unlike an empty list, means the
        // contents are unknown.
        if (!bytes)
            return std::nullopt;
        item.representations.push_back({typeOf(format), *bytes});
    }
    return std::vector{item};
}

void DataControlPasteboard::clearContents() {
    own({});
}

void DataControlPasteboard::writeItems(const std::vector<PasteboardItem>& items) {
    own(merged(items));
}

// Formats are tried in textFormats order, but only the first one held is read: if that fails, no
// other is tried. During a loan this gives the borrowed text, unlike contents().
std::optional<QString> DataControlPasteboard::string() {
    const QStringList held = formats();
    for (const QString& format : textFormats) {
        if (!held.contains(format))
            continue;
        if (source) {
            for (const PasteboardRepresentation& representation : owned)
                if (representation.type == format)
                    return QString::fromUtf8(representation.data);
        }
        const double start = Platform::mainQueue().now();
        if (const std::optional<QByteArray> bytes = receive(
                format, start + Pasteboard::readBound, start + Pasteboard::incrementalReadBound))
            return QString::fromUtf8(*bytes);
        return std::nullopt;
    }
    return std::nullopt;
}

void DataControlPasteboard::setString(const QString& text) {
    // Only what this process wrote can be added to; another owner's contents would have to be read
    // first.
    std::vector<PasteboardRepresentation> contents;
    catchUp();
    // Our other formats are kept beside the new text and the old text ones dropped. A loan's are
    // not kept, or its manager hint would end up on ordinary contents.
    if (source && !lent)
        for (const PasteboardRepresentation& representation : owned)
            if (!textFormats.contains(representation.type))
                contents.push_back(representation);
    for (PasteboardRepresentation& representation : textRepresentations(text))
        contents.push_back(std::move(representation));
    own(std::move(contents));
}

void DataControlPasteboard::lend(const QString& text, std::vector<PasteboardItem> owedItems) {
    std::vector<PasteboardRepresentation> loan = textRepresentations(text);
    loan.push_back({managerHint, QByteArrayLiteral("secret")});
    own(std::move(loan));
    // own() resets the loan, so these must be set after it; no event is handled in between.
    lent = true;
    owed = merged(owedItems);
    loanRead.reset();
}

// The protocol's interface tables, generated by wayland-scanner, in this one translation unit; the
// header declared them already, without the hidden visibility the generated code asks for.
#pragma GCC diagnostic ignored "-Wattributes"
#include "wlr-data-control-unstable-v1-protocol.c"
