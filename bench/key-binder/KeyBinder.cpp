// The yardsticks the desktop benchmark holds Quillet against, each bound to Ctrl+Alt+P as a user
// would bind it with a key binder:
//   --window       shows a plain window created at start and drawn in one colour, the floor under
//                  any panel shown on a hot key (Escape hides it again);
//   --run PROGRAM  runs PROGRAM on each press, as xbindkeys would, for a do-it-yourself pipeline.
// Prints "ready" on its standard output once it holds the key.

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <functional>

namespace {

// The panel's size when it opens.
constexpr QSize windowSize(480, 360);

class PlainWindow final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(0xf6, 0xf4, 0xef));
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape)
            hide();
    }
};

bool grabFailed = false;

int noteGrabError(Display*, XErrorEvent* error) {
    grabFailed = grabFailed || error->error_code == BadAccess;
    return 0;
}

// Ctrl+Alt+P on the root window, whatever Caps Lock and Num Lock are.
class HotKey final : public QAbstractNativeEventFilter {
public:
    explicit HotKey(std::function<void()> pressed) : pressed(std::move(pressed)) {}

    bool grab() {
        const auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        Display* display = native ? native->display() : nullptr;
        if (!display)
            return false;
        root = DefaultRootWindow(display);
        keycode = XKeysymToKeycode(display, XK_p);
        const XErrorHandler before = XSetErrorHandler(noteGrabError);
        for (unsigned int locks :
             {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
            XGrabKey(display, keycode, ControlMask | Mod1Mask | locks, root, False, GrabModeAsync,
                     GrabModeAsync);
        XSync(display, False);
        XSetErrorHandler(before);
        return !grabFailed;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        if (key->detail != keycode || key->event != root)
            return false;
        pressed();
        return true;
    }

private:
    std::function<void()> pressed;
    unsigned long root = 0;
    unsigned int keycode = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    PlainWindow window;
    std::function<void()> action;
    if (arguments.value(0) == QLatin1String("--window")) {
        window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window.resize(windowSize);
        window.create();
        action = [&window] {
            window.show();
            window.requestActivate();
        };
    } else if (arguments.value(0) == QLatin1String("--run") && arguments.size() > 1) {
        action = [program = arguments.at(1), rest = arguments.mid(2)] {
            QProcess::startDetached(program, rest);
        };
    } else {
        std::fprintf(stderr, "usage: quillet_key_binder --window | --run PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    HotKey hotKey(action);
    application.installNativeEventFilter(&hotKey);
    if (!hotKey.grab()) {
        std::fprintf(stderr, "quillet_key_binder: Ctrl+Alt+P is held by another client\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
