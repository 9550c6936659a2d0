// The tray menu offscreen, opened as the desktop opens it: its items as the settings say at that
// moment, the choices it stores, and the icon's two looks.

#include "MenuBarController.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

// What the user sees of one item: its title (empty for a separator) and its check mark.
struct Item {
    QString title;
    bool checked = false;

    // Equality covers title and check mark, so comparing two vectors of items also checks their
    // number and order.
    bool operator==(const Item&) const = default;
};

// GoogleTest finds this through the namespace of Item, so the two must stay together. A failed
// comparison then prints entries such as "Automatic" (checked).
void PrintTo(const Item& item, std::ostream* out) {
    *out << '"' << item.title.toStdString() << '"' << (item.checked ? " (checked)" : "");
}

// Reads the actions as they stand and opens nothing itself, so callers pass a menu that open() or
// submenu() has just rebuilt.
std::vector<Item> itemsOf(const QMenu& menu) {
    std::vector<Item> items;
    for (const QAction* action : menu.actions())
        items.push_back({action->isSeparator() ? QString() : action->text(), action->isChecked()});
    return items;
}

class MenuBarControllerTest : public testing::Test {
protected:
    // The members are built in this order: the desktop stands before the controller is made, and
    // the path needs the folder, the settings the path. Destruction runs the other way, so the
    // controller goes first.
    SimulatedDesktop desktop;
    QTemporaryDir folder;
    QString path = folder.filePath("Quillet.conf");
    Settings settings{path};
    MenuBarController controller{settings};

    // Opens and closes the menu, which rebuilds it.
    QMenu& open() {
        QMenu& menu = controller.menu();
        // Unlike exec(), popup() returns without waiting for a choice, so the test can hide the
        // menu itself and go on.
        menu.popup(QPoint(0, 0));
        menu.hide();
        return menu;
    }

    QAction* item(const QMenu& menu, const QString& title) {
        // Titles must match exactly, down to the single ellipsis character in "Accessibility
        // Settings…". A title that is not there counts as a test failure.
        for (QAction* action : menu.actions())
            if (action->text() == title)
                return action;
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }

    // Each call reopens the tray menu first, so the submenu shows what is stored by then.
    QMenu& submenu(const QString& title) { return *item(open(), title)->menu(); }

    QString stored(const QString& key) {
        // Asks the file through a QSettings of its own, not through the fixture's Settings. A key
        // that was never stored gives an empty string.
        return QSettings(path, QSettings::IniFormat).value(key).toString();
    }
};

TEST_F(MenuBarControllerTest, WithNothingStoredListsItsItemsAndChecksTheDefaults) {
    EXPECT_EQ(itemsOf(open()), (std::vector<Item>{{"Engine"},
                                                  {"Default Tone"},
                                                  {""},
                                                  {"Accessibility Settings…"},
                                                  {""},
                                                  {"Quit Quillet"}}));
    EXPECT_EQ(itemsOf(submenu("Engine")),
              (std::vector<Item>{{"Automatic", true}, {"Apple On-Device"}, {"Ollama (local)"}}));
    EXPECT_EQ(
        itemsOf(submenu("Default Tone")),
        (std::vector<Item>{{"Fix Grammar", true}, {"Professional"}, {"Friendly"}, {"Concise"}}));

    // Collects the data behind the titles, three engines and then four tones: these raw values are
    // what a choice writes to the settings.
    std::vector<QString> represented;
    for (const char* title : {"Engine", "Default Tone"})
        for (const QAction* choice : submenu(title).actions())
            represented.push_back(choice->data().toString());
    EXPECT_EQ(represented, (std::vector<QString>{"auto", "appleOnDevice", "ollama", "fixGrammar",
                                                 "professional", "friendly", "concise"}));
}

TEST_F(MenuBarControllerTest, AChoiceIsStoredAsItsRawValueAndCheckedAtTheNextOpening) {
    item(submenu("Engine"), "Ollama (local)")->trigger();
    EXPECT_EQ(stored("engineChoice"), "ollama");
    EXPECT_EQ(itemsOf(submenu("Engine")),
              (std::vector<Item>{{"Automatic"}, {"Apple On-Device"}, {"Ollama (local)", true}}));

    item(submenu("Default Tone"), "Concise")->trigger();
    EXPECT_EQ(stored("defaultTone"), "concise");
    EXPECT_EQ(
        itemsOf(submenu("Default Tone")),
        (std::vector<Item>{{"Fix Grammar"}, {"Professional"}, {"Friendly"}, {"Concise", true}}));
}

TEST_F(MenuBarControllerTest, AValueStoredBehindItsBackShowsAtTheNextOpening) {
    // The temporary QSettings writes its value out when it is destroyed at the end of this
    // statement, before the menu opens again.
    QSettings(path, QSettings::IniFormat).setValue("defaultTone", "friendly");
    EXPECT_TRUE(item(submenu("Default Tone"), "Friendly")->isChecked());
    // Raw values are case-sensitive: "Ollama" is not "ollama", so the menu falls back to checking
    // Automatic.
    QSettings(path, QSettings::IniFormat).setValue("engineChoice", "Ollama");
    EXPECT_TRUE(item(submenu("Engine"), "Automatic")->isChecked());
}

TEST_F(MenuBarControllerTest, AnUnknownRepresentedObjectStoresNothing) {
    QAction* ollama = item(submenu("Engine"), "Ollama (local)");
    ollama->setData(QStringLiteral("Ollama"));
    ollama->trigger();
    // Neither the unknown value nor a default in its place may be written, so the key has to be
    // absent altogether.
    EXPECT_FALSE(QSettings(path, QSettings::IniFormat).contains("engineChoice"));
}

TEST_F(MenuBarControllerTest, AccessibilitySettingsAsksTheDesktopToOpenThem) {
    item(open(), "Accessibility Settings…")->trigger();
    EXPECT_EQ(desktop.workspace().openAttempts().size(), 1);
}

TEST_F(MenuBarControllerTest, CtrlQWhileTheMenuIsOpenQuits) {
    QMenu& menu = controller.menu();
    // The menu stays open here, since the key press has to reach a visible menu. For the same
    // reason the item is looked up directly and not through open(), which would hide it.
    menu.popup(QPoint(0, 0));
    QAction* quit = item(menu, "Quit Quillet");
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    bool quitting = false;
    QObject::connect(quit, &QAction::triggered, [&] { quitting = true; });
    QTest::keyClick(&menu, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(quitting);
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(MenuBarControllerTest, TheIconShowsWhetherARunIsWorking) {
    const auto looksLike = [&](const char* symbol) {
        const QSize size(22, 22);
        // QIcon has no comparison by content, so both icons are drawn at the same size and their
        // pixels compared.
        return controller.statusItem().icon().pixmap(size).toImage() ==
               QIcon(QStringLiteral(":/symbols/%1.svg").arg(symbol)).pixmap(size).toImage();
    };
    EXPECT_TRUE(controller.statusItem().isVisible());
    EXPECT_TRUE(looksLike("wand.and.stars"));
    EXPECT_EQ(controller.statusItem().toolTip(), "Quillet");

    controller.showBusy(true);
    EXPECT_TRUE(looksLike("wand.and.rays"));
    EXPECT_EQ(controller.statusItem().toolTip(), "Quillet (working)");

    controller.showBusy(false);
    EXPECT_TRUE(looksLike("wand.and.stars"));
    EXPECT_EQ(controller.statusItem().toolTip(), "Quillet");
}

} // namespace
