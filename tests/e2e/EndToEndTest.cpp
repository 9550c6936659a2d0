// The whole product as a user meets it: the real `quillet` in the tray of a private desktop, a real
// editor, keys pressed and clicks made through XTest, and a loopback stand-in for Ollama. These
// cases start from the tray and the session bus; EndToEndFlowTest.cpp has those that start from a
// hot key.

#include "e2e/EndToEnd.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

using namespace EndToEndHelpers;

TEST_F(EndToEnd, ASecondCopyLeavesTheFirstRunning) {
    const QuilletProcess::Run second = quillet.runSecondCopy();

    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.output, QStringLiteral("Quillet is already running.\n"));
    EXPECT_TRUE(quillet.isRunning());
}

using Menu = std::vector<DesktopWindows::Accessible>;

// The tray menu as the user meets it: opened with a right click on the icon, read as a screen
// reader reads it, and its items clicked.
class TrayMenu {
public:
    explicit TrayMenu(const QuilletProcess& quillet)
        : quillet(quillet), listener(quillet.processId()) {}

    // The items of the menu, once it has opened.
    std::optional<Menu> open() {
        return listener.menuOpenedBy([this] {
            const std::optional<QRect> icon = DesktopWindows::trayIconOf(quillet.processId());
            return icon && clickAt(icon->center(), 3);
        });
    }

    // Clicks the item of `menu` titled `title`: the items of its submenu, once that has opened.
    std::optional<Menu> openSubmenu(const Menu& menu, const QString& title) {
        return listener.menuOpenedBy([&] { return click(menu, title); });
    }

    // Opens the menu and clicks the items titled `titles` in turn: submenus, then the item.
    bool choose(const QStringList& titles) {
        std::optional<Menu> menu = open();
        for (qsizetype index = 0; menu && index + 1 < titles.size(); ++index)
            menu = openSubmenu(*menu, titles[index]);
        return menu && click(*menu, titles.last());
    }

private:
    static bool click(const Menu& menu, const QString& title) {
        const auto item = std::ranges::find(menu, title, &DesktopWindows::Accessible::name);
        return item != menu.end() && clickAt(item->extents.center());
    }

    const QuilletProcess& quillet;
    DesktopWindows::MenuListener listener;
};

// The titles of a menu's items in order, a separator's empty.
QStringList titlesOf(const Menu& menu) {
    QStringList titles;
    for (const DesktopWindows::Accessible& item : menu)
        titles << item.name;
    return titles;
}

QStringList checkedIn(const Menu& menu) {
    QStringList checked;
    for (const DesktopWindows::Accessible& item : menu)
        if (item.states.contains(QStringLiteral("checked")))
            checked << item.name;
    return checked;
}

TEST_F(EndToEnd, TheTrayMenuShowsItsItemsAndTheCurrentChoices) {
    const QString separator;
    TrayMenu trayMenu(quillet);
    const std::optional<Menu> menu = trayMenu.open();
    ASSERT_TRUE(menu);
    EXPECT_EQ(
        titlesOf(*menu),
        (QStringList{
            QStringLiteral("Polish Clipboard Text"),
            QStringLiteral("Polish Selected Text (Ctrl+Alt+P)"),
            QStringLiteral("Polish & Replace Now (Ctrl+Alt+Shift+P)"),
            QStringLiteral("Undo Last Polish (Ctrl+Alt+Z)"), separator, QStringLiteral("Engine"),
            QStringLiteral("Default Tone"), QStringLiteral("Tones…"), QStringLiteral("Shortcuts…"),
            QStringLiteral("Engine Settings…"), separator,
            QStringLiteral("On-Device Model Status…"), QStringLiteral("Accessibility Settings…"),
            QStringLiteral("Check for Updates…"), separator, QStringLiteral("Quit Quillet")}));

    const std::optional<Menu> engines = trayMenu.openSubmenu(*menu, QStringLiteral("Engine"));
    ASSERT_TRUE(engines);
    EXPECT_EQ(
        titlesOf(*engines),
        (QStringList{QStringLiteral("Automatic"), QStringLiteral("Apple On-Device"),
                     QStringLiteral("Ollama (local)"), QStringLiteral("OpenAI-compatible server"),
                     separator, QStringLiteral("Model")}));
    EXPECT_EQ(checkedIn(*engines), QStringList{QStringLiteral("Ollama (local)")});

    const std::optional<Menu> tones = trayMenu.openSubmenu(*menu, QStringLiteral("Default Tone"));
    ASSERT_TRUE(tones);
    EXPECT_EQ(titlesOf(*tones),
              (QStringList{QStringLiteral("Fix Grammar"), QStringLiteral("Professional"),
                           QStringLiteral("Friendly"), QStringLiteral("Concise")}));
    EXPECT_EQ(checkedIn(*tones), QStringList{QStringLiteral("Fix Grammar")});
}

// A user whose server wants a key types it into the Engine Settings window, from the keyboard.
class EndToEndEngineSettings : public EndToEnd {
protected:
    static inline const QString key = QStringLiteral("sk-typed-7d1e");
    EndToEndEngineSettings()
        : EndToEnd(QuilletProcess::Reply{.apiKey = key, .keyInKeyring = false}) {}
};

TEST_F(EndToEndEngineSettings, AKeyTypedInTheWindowGoesToTheKeyringAndWithTheNextRequest) {
    const auto polished = [&] {
        return quillet.polishFromTerminal({}, "i has a apple").output ==
               QStringLiteral("The polished text.\n");
    };
    EXPECT_FALSE(polished()) << "the stand-in refuses a request without the key";

    ASSERT_TRUE(TrayMenu(quillet).choose({QStringLiteral("Engine Settings…")}));
    ASSERT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), QStringLiteral("API key")));
    ASSERT_TRUE(RealDesktop::waitFor(
        [&] { return DesktopWindows::activeWindowOf(quillet.processId()).has_value(); }));
    // The window opens in the engine field; the key's comes after the address and the model.
    ASSERT_TRUE(pressKeys(QStringLiteral("Tab Tab Tab")));
    ASSERT_TRUE(
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), key}));

    // Another process finds it in the keyring.
    EXPECT_TRUE(RealDesktop::waitFor(polished));
    QFile settings(quillet.settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains(key.toUtf8()));
    EXPECT_FALSE(quillet.log().contains(key));
}

TEST_F(EndToEnd, TheTrayMenusClipboardItemPolishesTheClipboardInThePreview) {
    ASSERT_TRUE(TrayMenu(quillet).choose({QStringLiteral("Polish Clipboard Text")}));

    ASSERT_TRUE(waitForPanel(quillet));
    EXPECT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(),
                                                  QStringLiteral("the user's own words")));
    EXPECT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), reply));
}

TEST_F(EndToEnd, AnEngineChosenInTheTrayMenuIsStoredAndCheckedAtTheNextOpening) {
    ASSERT_EQ(quillet.storedSetting(QStringLiteral("engineChoice")), QStringLiteral("ollama"));
    TrayMenu trayMenu(quillet);
    ASSERT_TRUE(trayMenu.choose({QStringLiteral("Engine"), QStringLiteral("Automatic")}));

    EXPECT_TRUE(RealDesktop::waitFor([&] {
        return quillet.storedSetting(QStringLiteral("engineChoice")) == QStringLiteral("auto");
    }));
    const std::optional<Menu> menu = trayMenu.open();
    ASSERT_TRUE(menu);
    const std::optional<Menu> engines = trayMenu.openSubmenu(*menu, QStringLiteral("Engine"));
    ASSERT_TRUE(engines);
    EXPECT_EQ(checkedIn(*engines), QStringList{QStringLiteral("Automatic")});
}

TEST_F(EndToEnd, AHotKeyWhileAShortcutIsRecordingRecordsNothingAndRunsOnce) {
    ASSERT_TRUE(TrayMenu(quillet).choose({QStringLiteral("Shortcuts…")}));
    const auto instant =
        DesktopWindows::waitForAccessible(quillet.processId(), QStringLiteral("Ctrl+Alt+Shift+P"));
    ASSERT_TRUE(instant);
    ASSERT_TRUE(clickAt(instant->extents.center()));
    ASSERT_TRUE(
        DesktopWindows::waitForAccessible(quillet.processId(), QStringLiteral("Type shortcut…")));

    // Its own window in front: the capture has nothing to read and copies with Ctrl+C.
    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+p")));
    EXPECT_TRUE(
        waitForAlert(quillet, QStringLiteral("Select some text first, then trigger Polish Text.")));

    EXPECT_TRUE(
        DesktopWindows::waitForAccessible(quillet.processId(), QStringLiteral("Ctrl+Alt+Shift+P")))
        << "the recording ended and kept the shortcut";
    EXPECT_EQ(quillet.storedSetting(QStringLiteral("polishInstantKeyCode")), QString());
    EXPECT_EQ(quillet.log().count(QStringLiteral("Trigger: ")), 1);
}

TEST_F(EndToEnd, TheServicesEntryOnTheSessionBusOpensThePreview) {
    ASSERT_TRUE(callPolishText(quillet, QStringLiteral("a text from another program")));

    ASSERT_TRUE(waitForPanel(quillet));
    EXPECT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(),
                                                  QStringLiteral("a text from another program")));
    EXPECT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), reply));
}

// A screen reader finds the card's texts where the panel is on the screen, also once the one
// window has shown a preview, closed and opened the next elsewhere.
TEST_F(EndToEnd, TheTextsOfAPanelShownAgainElsewhereAreWhereItIsOnTheScreen) {
    const QPoint pointers[] = {{150, 120}, {700, 400}};
    std::vector<QRect> frames;
    for (const QPoint& pointer : pointers) {
        const QString text =
            QStringLiteral("a text shown near %1,%2").arg(pointer.x()).arg(pointer.y());
        SCOPED_TRACE(qPrintable(text));
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(pointer.x()),
                             QString::number(pointer.y())}));
        ASSERT_TRUE(callPolishText(quillet, text));
        const std::optional<DesktopWindows::Window> panel = waitForPanel(quillet);
        ASSERT_TRUE(panel);
        frames.push_back(panel->frame);
        for (const QString& shown : {text, reply}) {
            // The window manager's word on where the panel went reaches Quillet a moment after
            // the panel shows, and the texts may be read before it.
            std::optional<DesktopWindows::Accessible> area;
            RealDesktop::waitFor([&] {
                area = DesktopWindows::waitForAccessible(quillet.processId(), shown);
                return area && panel->frame.contains(area->extents);
            });
            ASSERT_TRUE(area) << qPrintable(shown);
            EXPECT_FALSE(area->extents.isEmpty()) << qPrintable(shown);
            EXPECT_TRUE(panel->frame.contains(area->extents))
                << qPrintable(shown) << " at " << area->extents.x() << "," << area->extents.y()
                << ", the panel at " << panel->frame.x() << "," << panel->frame.y();
        }
        ASSERT_TRUE(RealDesktop::waitFor(
            [&] { return DesktopWindows::activeWindowOf(quillet.processId()).has_value(); }));
        ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
        ASSERT_TRUE(waitUntilPanelCloses(quillet));
    }
    EXPECT_FALSE(frames[1].intersects(frames[0])) << "the second preview opened elsewhere";
}

// The OpenGL drivers (and the libraries they bring) that process `pid` has loaded.
QStringList openGLDriversOf(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(unreadable)")};
    const QRegularExpression driver(QStringLiteral("_dri\\.so|libGLX_mesa|libEGL_mesa|libLLVM"));
    QStringList drivers;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString file = QString::fromUtf8(line).section(QLatin1Char(' '), -1);
        if (file.contains(driver) && !drivers.contains(file))
            drivers << file;
    }
    return drivers;
}

// The card is drawn by Qt Quick's software renderer: an OpenGL driver (Mesa's here) would add
// about 100 MB and a thread per processor to the process, for one small card.
TEST_F(EndToEnd, ThePreviewIsDrawnWithoutOpenGL) {
    ASSERT_TRUE(callPolishText(quillet, QStringLiteral("a text from another program")));
    ASSERT_TRUE(waitForPanel(quillet));
    ASSERT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), reply));

    EXPECT_EQ(openGLDriversOf(quillet.processId()), QStringList{});
}

TEST_F(EndToEnd, QuitInTheTrayMenuEndsTheApplication) {
    ASSERT_TRUE(TrayMenu(quillet).choose({QStringLiteral("Quit Quillet")}));

    ASSERT_TRUE(quillet.waitUntilEnded());
    EXPECT_EQ(quillet.exitStatus(), 0);
}

} // namespace
