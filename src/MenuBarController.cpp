/*
 * Runs the tray icon and refills its menu whenever that is about to open. Each submenu entry
 * carries a raw value; choosing one passes the entry to a select method, which parses the value
 * and writes it to the settings, and the next opening reads the settings again to place the check
 * marks. The controller keeps a reference to the settings, so they must outlive it.
 */
#include "MenuBarController.h"

#include "Permissions.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace {

const QString idleDescription = QStringLiteral("Quillet");
const QString busyDescription = QStringLiteral("Quillet (working)");

QString engineTitle(Settings::EngineChoice choice) {
    switch (choice) {
    case Settings::EngineChoice::automatic:
        return QStringLiteral("Automatic");
    case Settings::EngineChoice::appleOnDevice:
        return QStringLiteral("Apple On-Device");
    case Settings::EngineChoice::ollama:
        return QStringLiteral("Ollama (local)");
    }
    Q_UNREACHABLE();
}

QString toneTitle(Tone tone) {
    switch (tone) {
    case Tone::fixGrammar:
        return QStringLiteral("Fix Grammar");
    case Tone::professional:
        return QStringLiteral("Professional");
    case Tone::friendly:
        return QStringLiteral("Friendly");
    case Tone::concise:
        return QStringLiteral("Concise");
    }
    Q_UNREACHABLE();
}

// A submenu item with one entry per choice, each carrying its raw value as its represented
// object; the current choice is checked, and choosing an entry hands it to `select`.
template <typename Choice, typename Choices, typename Title, typename Raw, typename Select>
QAction* choiceMenuItem(QMenu& parent, const QString& title, const Choices& choices, Choice current,
                        Title choiceTitle, Raw rawValue, Select select) {
    // Made a child of the tray menu so that menuNeedsUpdate can find and delete it. The returned
    // action belongs to the submenu and is deleted with it.
    auto* submenu = new QMenu(title, &parent);
    for (Choice choice : choices) {
        QAction* item = submenu->addAction(choiceTitle(choice));
        item->setData(rawValue(choice));
        item->setCheckable(true);
        item->setChecked(choice == current);
        // With the submenu as context, the connection ends when the submenu is deleted, and the
        // captured item, its child, goes at the same time.
        QObject::connect(item, &QAction::triggered, submenu, [item, select] { select(*item); });
    }
    return submenu->menuAction();
}

} // namespace

MenuBarController::MenuBarController(Settings& settings)
    : settings(settings), idleImage(QStringLiteral(":/symbols/wand.and.stars.svg")),
      busyImage(QStringLiteral(":/symbols/wand.and.rays.svg")) {
    // Sets the idle image before the icon is shown, so it doesn't first appear without one.
    showBusy(false);
    // The menu stays empty until this signal first fires, as nothing else fills it.
    connect(&trayMenu, &QMenu::aboutToShow, this, &MenuBarController::menuNeedsUpdate);
    trayMenu.installEventFilter(this);
    trayIcon.setContextMenu(&trayMenu);
    trayIcon.show();
}

void MenuBarController::showBusy(bool busy) {
    trayIcon.setIcon(busy ? busyImage : idleImage);
    trayIcon.setToolTip(busy ? busyDescription : idleDescription);
}

bool MenuBarController::eventFilter(QObject* watched, QEvent* event) {
    // Qt takes the shortcuts of a menu's items only from a window's menu bar, so the open tray menu
    // answers its own.
    if (event->type() == QEvent::KeyPress) {
        // Key and modifiers are compared together, so Ctrl+Q matches the Quit item while Q alone
        // does not.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (QAction* action : trayMenu.actions()) {
            // Separators and submenu items have no shortcut and are passed over.
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                trayMenu.hide();
                action->trigger();
                // Returning true keeps the menu from handling the same key press as well.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void MenuBarController::menuNeedsUpdate() {
    // Clearing drops the menu's own items; the submenus of the last opening go with it.
    trayMenu.clear();
    // clear() deletes only actions the menu owns, and a submenu's action is owned by the submenu.
    // Without this line each opening would leave two more submenus behind.
    qDeleteAll(trayMenu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    trayMenu.addAction(engineMenuItem());
    trayMenu.addAction(toneMenuItem());
    trayMenu.addSeparator();
    trayMenu.addAction(QStringLiteral("Accessibility Settings…"), this,
                       &MenuBarController::openAccessibility);
    trayMenu.addSeparator();
    QAction* quit =
        trayMenu.addAction(QStringLiteral("Quit Quillet"), qApp, &QCoreApplication::quit);
    // This is the only item given a shortcut, so it is the only one eventFilter can trigger.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

QAction* MenuBarController::engineMenuItem() {
    return choiceMenuItem(trayMenu, QStringLiteral("Engine"), Settings::allEngineChoices,
                          settings.engineChoice(), engineTitle, Settings::rawValue,
                          [this](const QAction& item) { selectEngine(item); });
}

QAction* MenuBarController::toneMenuItem() {
    return choiceMenuItem(trayMenu, QStringLiteral("Default Tone"), Tones::all,
                          settings.defaultTone(), toneTitle, Tones::rawValue,
                          [this](const QAction& item) { selectTone(item); });
}

// A raw value that doesn't parse leaves the engine setting as it was.
void MenuBarController::selectEngine(const QAction& item) {
    if (const auto choice = Settings::engineChoiceFromRawValue(item.data().toString()))
        settings.setEngineChoice(*choice);
}

// Only built-in raw values are recognised here; other text leaves the default tone unchanged.
void MenuBarController::selectTone(const QAction& item) {
    if (const auto tone = Tones::fromRawValue(item.data().toString()))
        settings.setDefaultTone(*tone);
}

void MenuBarController::openAccessibility() {
    Permissions::openAccessibilitySettings();
}
