#include "Platform/Linux/AtspiDesktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <chrono>
#include <deque>

namespace AtspiDesktop {
namespace {

// Bounds of the searches through a window, which is a tree from outside: a window with a huge
// table must not hold up a capture.
constexpr int maximumVisited = 5000;
constexpr std::chrono::milliseconds walkBudget{2000};
// The menu bar sits near the top of its window (GTK puts a box or two in between).
constexpr int menuBarDepth = 4;
// Deeper than any tree of controls; a broken tree can loop.
constexpr int ancestorDepth = 64;
// Applications come and go; past this many processes the oldest knowledge is dropped (at worst one
// more question to the bus).
constexpr qsizetype rememberedProcesses = 256;

bool sameObject(AtspiAccessible* a, AtspiAccessible* b) {
    const AtspiObject* first = ATSPI_OBJECT(a);
    const AtspiObject* second = ATSPI_OBJECT(b);
    return a == b || (first->app && second->app && first->app->bus_name && second->app->bus_name &&
                      first->path && second->path &&
                      g_str_equal(first->app->bus_name, second->app->bus_name) &&
                      g_str_equal(first->path, second->path));
}

AtspiRole roleOf(AtspiAccessible* object) {
    AtspiError error;
    const AtspiRole role = atspi_accessible_get_role(object, error.slot());
    return error.failed() ? ATSPI_ROLE_INVALID : role;
}

// The windows of every application on the desktop but this one.
std::vector<AtspiRef> windows() {
    std::vector<AtspiRef> found;
    const AtspiRef desktop = adopt(atspi_get_desktop(0));
    if (!desktop)
        return found;
    for (AtspiRef& application : children(desktop.get())) {
        if (isOwnProcess(application.get()))
            continue;
        for (AtspiRef& window : children(application.get()))
            found.push_back(std::move(window));
    }
    return found;
}

// Breadth-first through `root`'s tree, within the bounds above and `depth` levels, for the first
// object `matches` accepts; `enter` says whether an object's children are searched.
template <typename Matches, typename Enter>
AtspiRef search(AtspiAccessible* root, int depth, Matches matches, Enter enter) {
    QElapsedTimer clock;
    clock.start();
    std::deque<std::pair<AtspiRef, int>> queue;
    queue.emplace_back(retain(root), 0);
    for (int visited = 0; !queue.empty() && visited < maximumVisited; ++visited) {
        if (clock.elapsed() > walkBudget.count())
            break;
        auto [object, level] = std::move(queue.front());
        queue.pop_front();
        if (level > 0 && matches(object.get()))
            return std::move(object);
        if (level >= depth || !enter(object.get()))
            continue;
        for (AtspiRef& child : children(object.get()))
            queue.emplace_back(std::move(child), level + 1);
    }
    return nullptr;
}

} // namespace

std::vector<AtspiRef> children(AtspiAccessible* object) {
    std::vector<AtspiRef> found;
    AtspiError countError;
    const gint count = atspi_accessible_get_child_count(object, countError.slot());
    if (countError.failed())
        return found;
    for (gint index = 0; index < qMin(count, maximumChildren); ++index) {
        AtspiError error;
        AtspiRef child = adopt(atspi_accessible_get_child_at_index(object, index, error.slot()));
        if (!error.failed() && child)
            found.push_back(std::move(child));
    }
    return found;
}

qint64 processIdOf(AtspiAccessible* object) {
    // libatspi asks the bus on every call, focus events among them. A unique name belongs to one
    // connection, and so to one process, for as long as the bus runs: each is asked once.
    static QHash<QByteArray, qint64> processes;
    const AtspiApplication* application = ATSPI_OBJECT(object)->app;
    const QByteArray name = application && application->bus_name && application->bus_name[0] == ':'
                                ? QByteArray(application->bus_name)
                                : QByteArray();
    if (const auto known = processes.constFind(name); !name.isEmpty() && known != processes.cend())
        return *known;
    AtspiError error;
    const guint processId = atspi_accessible_get_process_id(object, error.slot());
    if (error.failed())
        return 0;
    if (!name.isEmpty()) {
        if (processes.size() >= rememberedProcesses)
            processes.clear();
        processes.insert(name, qint64(processId));
    }
    return qint64(processId);
}

bool isOwnProcess(AtspiAccessible* object) {
    return processIdOf(object) == QCoreApplication::applicationPid();
}

AtspiRef application(qint64 processId) {
    if (processId <= 0 || processId == QCoreApplication::applicationPid())
        return nullptr;
    const AtspiRef desktop = adopt(atspi_get_desktop(0));
    if (!desktop)
        return nullptr;
    for (AtspiRef& candidate : children(desktop.get()))
        if (processIdOf(candidate.get()) == processId)
            return std::move(candidate);
    return nullptr;
}

AtspiRef activeWindow() {
    for (AtspiRef& window : windows())
        if (hasState(window.get(), ATSPI_STATE_ACTIVE))
            return std::move(window);
    return nullptr;
}

AtspiRef focusedIn(AtspiAccessible* window) {
    // Depth-first would find it sooner in deep trees, but the bounds make the order matter little;
    // GTK 4's inner widgets lack SHOWING, so nothing is pruned on it.
    return search(
        window, maximumVisited,
        [](AtspiAccessible* object) {
            return hasState(object, ATSPI_STATE_FOCUSED) && !isMenu(object);
        },
        [](AtspiAccessible* object) { return !isMenu(object); });
}

AtspiRef menuBar(AtspiAccessible* application) {
    std::vector<AtspiRef> candidates = children(application);
    std::stable_partition(candidates.begin(), candidates.end(), [](const AtspiRef& window) {
        return hasState(window.get(), ATSPI_STATE_ACTIVE);
    });
    for (const AtspiRef& window : candidates) {
        AtspiRef found = search(
            window.get(), menuBarDepth,
            [](AtspiAccessible* object) { return roleOf(object) == ATSPI_ROLE_MENU_BAR; },
            [](AtspiAccessible* object) { return !isMenu(object); });
        if (found)
            return found;
    }
    return nullptr;
}

bool isMenu(AtspiAccessible* object) {
    switch (roleOf(object)) {
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_MENU_BAR:
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_POPUP_MENU:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM:
        return true;
    default:
        return false;
    }
}

bool isWindowAround(AtspiAccessible* window, AtspiAccessible* object) {
    const AtspiRole role = roleOf(window);
    if (role != ATSPI_ROLE_FRAME && role != ATSPI_ROLE_ROOT_PANE)
        return false;
    AtspiRef ancestor = retain(object);
    for (int depth = 0; ancestor && depth < ancestorDepth; ++depth) {
        AtspiError error;
        ancestor = adopt(atspi_accessible_get_parent(ancestor.get(), error.slot()));
        if (ancestor && sameObject(ancestor.get(), window))
            return true;
    }
    return false;
}

bool isMenuItem(AtspiAccessible* object) {
    return roleOf(object) == ATSPI_ROLE_MENU_ITEM;
}

bool isTerminal(AtspiAccessible* object) {
    return roleOf(object) == ATSPI_ROLE_TERMINAL;
}

} // namespace AtspiDesktop
