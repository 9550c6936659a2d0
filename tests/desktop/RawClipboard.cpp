// A client of the private desktop's clipboard that speaks the X11 selection protocol itself, with
// no toolkit converting anything, for the tests of Quillet's own clipboard:
//   quillet_raw_clipboard own [OPTIONS] TARGET=TYPE:HEX|TARGET=TYPE@FILE ...
//       owns the clipboard with exactly these targets, says "owned", quits when stdin closes.
//       --targets-after S   answers TARGETS only after S seconds
//       --each-after S      answers each data target only after S seconds
//       --no-data           answers TARGETS, never a data target
//       --incr-stall N      sends INCR data in 4 KiB pieces and stops after N of them (data
//                           past 1 MiB always goes by INCR)
//       --primary           owns PRIMARY instead and serves nothing from it, as an application
//                           holding the selection of the moment
//   quillet_raw_clipboard read [--after S]  waits S seconds, then prints "TARGET TYPE HEX" for
//       every target the owner lists (INCR read whole; past 1 MiB, HEX is of the size and a hash
//       of the bytes), and "time S" it took
//   quillet_raw_clipboard manager   a clipboard manager: on SAVE_TARGETS it copies the clipboard
//       and owns it from then on, printing "saved TARGET..."; quits when stdin closes

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

xcb_connection_t* c;
xcb_window_t window;

xcb_atom_t atom(const std::string& name) {
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t result = reply ? reply->atom : 0;
    std::free(reply);
    return result;
}

std::string name(xcb_atom_t a) {
    auto* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
    std::string result = reply ? std::string(xcb_get_atom_name_name(reply),
                                             size_t(xcb_get_atom_name_name_length(reply)))
                               : std::string();
    std::free(reply);
    return result;
}

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// What stands for bytes too many to print: their size and FNV-1a hash, as hex.
std::string digest(const std::string& bytes) {
    // Over a plain pointer: unoptimized, the string's iterators took seconds for 50 MiB.
    uint64_t hash = 14695981039346656037ull;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (const auto* end = b + bytes.size(); b != end; ++b)
        hash = (hash ^ *b) * 1099511628211ull;
    char text[64];
    std::snprintf(text, sizeof text, "%016zx%016llx", bytes.size(),
                  static_cast<unsigned long long>(hash));
    return text;
}

std::string unhex(const std::string& text) {
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out += char(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

struct Target {
    xcb_atom_t target;
    xcb_atom_t type;
    int format;
    std::string data;
};

void sleepFor(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_selection_notify_event_t answer{};
    answer.response_type = XCB_SELECTION_NOTIFY;
    answer.time = request.time;
    answer.requestor = request.requestor;
    answer.selection = request.selection;
    answer.target = request.target;
    answer.property = property;
    xcb_send_event(c, 0, request.requestor, 0, reinterpret_cast<const char*>(&answer));
    xcb_flush(c);
}

struct Property {
    xcb_atom_t type = 0;
    int format = 0;
    std::string bytes;
};

Property take(xcb_atom_t property) {
    Property result;
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        nullptr);
    if (reply) {
        result.type = reply->type;
        result.format = reply->format;
        result.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                            size_t(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return result;
}

xcb_generic_event_t* next(int type) {
    for (;;) {
        xcb_generic_event_t* event = xcb_wait_for_event(c);
        if (!event)
            std::exit(1);
        if ((event->response_type & ~0x80) == type)
            return event;
        std::free(event);
    }
}

// Reads `target` of `selection` whole, INCR included; false when refused.
bool convert(xcb_atom_t selection, xcb_atom_t target, Property& out) {
    const xcb_atom_t property = atom("RAW_CLIPBOARD");
    xcb_convert_selection(c, window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    auto* event = reinterpret_cast<xcb_selection_notify_event_t*>(next(XCB_SELECTION_NOTIFY));
    const bool served = event->property != XCB_NONE;
    std::free(event);
    if (!served)
        return false;
    out = take(property);
    if (out.type != atom("INCR"))
        return true;
    out.bytes.clear();
    for (;;) {
        auto* change = reinterpret_cast<xcb_property_notify_event_t*>(next(XCB_PROPERTY_NOTIFY));
        const bool fresh = change->atom == property && change->state == XCB_PROPERTY_NEW_VALUE;
        std::free(change);
        if (!fresh)
            continue;
        Property piece = take(property);
        if (piece.type == XCB_NONE)
            continue;
        if (piece.bytes.empty())
            return true;
        out.type = piece.type;
        out.format = piece.format;
        out.bytes += piece.bytes;
    }
}

std::vector<Target> readAll(xcb_atom_t selection) {
    std::vector<Target> result;
    Property list;
    if (!convert(selection, atom("TARGETS"), list))
        return result;
    for (size_t offset = 0; offset + 4 <= list.bytes.size(); offset += 4) {
        uint32_t target = 0;
        std::memcpy(&target, list.bytes.data() + offset, 4);
        const std::string targetName = name(target);
        if (targetName == "TARGETS" || targetName == "MULTIPLE" || targetName == "TIMESTAMP" ||
            targetName == "SAVE_TARGETS")
            continue;
        Property data;
        if (convert(selection, target, data))
            result.push_back({target, data.type, data.format, data.bytes});
    }
    return result;
}

struct Behaviour {
    double targetsAfter = 0;
    double eachAfter = 0;
    bool noData = false;
    int incrStall = -1;
};

void serve(const std::vector<Target>& targets, const Behaviour& behaviour,
           const xcb_selection_request_event_t& request) {
    const xcb_atom_t property = request.property ? request.property : request.target;
    if (request.target == atom("TARGETS")) {
        sleepFor(behaviour.targetsAfter);
        std::vector<uint32_t> list{atom("TARGETS")};
        for (const Target& t : targets)
            list.push_back(t.target);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM,
                            32, uint32_t(list.size()), list.data());
        notify(request, property);
        return;
    }
    if (behaviour.noData)
        return;
    sleepFor(behaviour.eachAfter);
    for (const Target& t : targets) {
        if (t.target != request.target)
            continue;
        // Past what one request may carry, the data goes by INCR anyway.
        if (behaviour.incrStall < 0 && t.data.size() <= 1024 * 1024) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, t.type,
                                uint8_t(t.format), uint32_t(t.data.size() / (t.format / 8)),
                                t.data.data());
            notify(request, property);
            return;
        }
        // INCR, in small pieces when it is to stop dead after a few.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &events);
        const auto size = uint32_t(t.data.size());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, atom("INCR"), 32,
                            1, &size);
        notify(request, property);
        const size_t pieceSize = behaviour.incrStall < 0 ? 64 * 1024 : 4 * 1024;
        const int pieces = int((t.data.size() + pieceSize - 1) / pieceSize) + 1;
        const int sent = behaviour.incrStall < 0 ? pieces : behaviour.incrStall;
        for (int piece = 0; piece < sent; ++piece) {
            for (;;) {
                auto* change =
                    reinterpret_cast<xcb_property_notify_event_t*>(next(XCB_PROPERTY_NOTIFY));
                const bool taken = change->window == request.requestor &&
                                   change->atom == property && change->state == XCB_PROPERTY_DELETE;
                std::free(change);
                if (taken)
                    break;
            }
            const size_t offset = std::min(size_t(piece) * pieceSize, t.data.size());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, t.type, 8,
                                uint32_t(std::min<size_t>(pieceSize, t.data.size() - offset)),
                                t.data.data() + offset);
            xcb_flush(c);
        }
        return;
    }
    notify(request, XCB_NONE);
}

// What the manager copied and serves from then on.
std::vector<Target> saved;

bool stdinClosed() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0)
        return false;
    char buffer[64];
    return read(STDIN_FILENO, buffer, sizeof buffer) <= 0;
}

// Owns `selection`, serving `targets` for CLIPBOARD, until stdin closes; `onRequest` may handle a
// request first.
void own(const std::vector<Target>& targets, const Behaviour& behaviour, xcb_atom_t selection,
         bool (*onRequest)(const xcb_selection_request_event_t&) = nullptr) {
    xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::puts("owned");
    std::fflush(stdout);
    const xcb_atom_t clipboard = atom("CLIPBOARD");
    std::vector<Target> held = targets;
    for (;;) {
        pollfd ready[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        poll(ready, 2, -1);
        if (ready[1].revents && stdinClosed())
            return;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & ~0x80) == XCB_SELECTION_REQUEST) {
                const auto request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
                if (onRequest && onRequest(request)) {
                    // The manager has taken the clipboard over.
                } else if (request.selection == clipboard) {
                    serve(saved.empty() ? held : saved, behaviour, request);
                } else {
                    notify(request, XCB_NONE);
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c))
            return;
    }
}

bool saveTargets(const xcb_selection_request_event_t& request) {
    if (request.selection != atom("CLIPBOARD_MANAGER") || request.target != atom("SAVE_TARGETS"))
        return false;
    saved = readAll(atom("CLIPBOARD"));
    xcb_set_selection_owner(c, window, atom("CLIPBOARD"), XCB_CURRENT_TIME);
    std::string line = "saved";
    for (const Target& t : saved)
        line += " " + name(t.target);
    std::puts(line.c_str());
    std::fflush(stdout);
    const xcb_atom_t property = request.property ? request.property : request.target;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 0,
                        nullptr);
    notify(request, property);
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string mode = arguments.empty() ? "" : arguments[0];
    Behaviour behaviour;
    std::vector<Target> targets;
    double after = 0;
    std::string owned = "CLIPBOARD";
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--targets-after")
            behaviour.targetsAfter = std::stod(arguments[++i]);
        else if (argument == "--each-after")
            behaviour.eachAfter = std::stod(arguments[++i]);
        else if (argument == "--no-data")
            behaviour.noData = true;
        else if (argument == "--incr-stall")
            behaviour.incrStall = std::stoi(arguments[++i]);
        else if (argument == "--primary")
            owned = "PRIMARY";
        else if (argument == "--after")
            after = std::stod(arguments[++i]);
        else if (const size_t equals = argument.find('='); equals != std::string::npos) {
            const size_t file = argument.find('@', equals);
            const size_t colon = argument.find(':', equals);
            const size_t split = file != std::string::npos ? file : colon;
            const std::string type = argument.substr(equals + 1, split - equals - 1);
            std::string data;
            if (file != std::string::npos) {
                // In one piece: byte by byte took seconds for 50 MiB, unoptimized.
                std::ifstream in(argument.substr(file + 1), std::ios::binary | std::ios::ate);
                data.resize(size_t(in.tellg()));
                in.seekg(0).read(data.data(), std::streamsize(data.size()));
            } else {
                data = unhex(argument.substr(colon + 1));
            }
            targets.push_back({atom(argument.substr(0, equals)), atom(type), 8, data});
        }
    }
    if (mode == "own") {
        own(targets, behaviour, atom(owned));
    } else if (mode == "read") {
        sleepFor(after);
        const auto start = std::chrono::steady_clock::now();
        for (const Target& t : readAll(atom("CLIPBOARD")))
            std::printf("%s %s %s\n", name(t.target).c_str(), name(t.type).c_str(),
                        t.data.size() <= 1024 * 1024 ? hex(t.data).c_str()
                                                     : digest(t.data).c_str());
        std::printf("time %f\n", seconds(start));
    } else if (mode == "manager") {
        own({}, behaviour, atom("CLIPBOARD_MANAGER"), saveTargets);

    } else {
        return 2;
    }
    xcb_disconnect(c);
    return 0;
}
