/*
 * Fills the tray menu from scratch whenever it is about to show, so titles, ticks and greyed items
 * reflect the settings and the coordinator at that moment. Items made by addItem run their handler
 * on a later turn of the main queue, while the engine, tone and model entries write to the
 * settings straight from the click. The model submenu opens with a placeholder and is completed by
 * a callback, which first checks that the submenu still exists and the engine is still the same.
 * The coordinator's busy reports pass through busyCount, whose signal swaps the icon and the
 * tooltip.
 */
#include "Shell/MenuBarController.h"

#include "Engine/FoundationModelsEngine.h"
#include "Platform/Alerts.h"
#include "Platform/LanguageModel.h"
#include "Platform/MainQueue.h"
#include "Platform/Pasteboard.h"
#include "Platform/Platform.h"
#include "Settings/EngineProvider.h"
#include "Settings/EngineSettingsWindowController.h"
#include "Settings/PreferencesWindowController.h"
#include "Settings/Settings.h"
#include "Settings/TonesWindowController.h"
#include "Shell/UncachedIcon.h"
#include "Text/Permissions.h"
#include "Updates/UpdateDialogs.h"
#include "Workflow/PolishAlerts.h"
#include "Workflow/PolishCoordinator.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>

namespace {

const QString idleDescription = QStringLiteral("Quillet");
const QString busyDescription = QStringLiteral("Quillet (working)");

// Qt reads a lone "&" in an item's text as the mark of its access key; the titles mean the
// character itself.
QString menuText(const QString& title) {
    // replace edits a string in place, so it works on a copy. "Polish & Replace Now" becomes
    // "Polish && Replace Now", which Qt draws with a single ampersand.
    return QString(title).replace(u'&', QStringLiteral("&&"));
}

// A submenu item with one entry per choice, each carrying its raw value as its represented
// object; the current choice is checked, and choosing an entry hands it to `select`. The entries
// are one exclusive group, which the desktop draws as one-of-many choices.
template <typename Choice, typename Choices, typename Title, typename Raw, typename Select>
QAction* choiceMenuItem(QMenu& parent, const QString& title, const Choices& choices, Choice current,
                        Title choiceTitle, Raw rawValue, Select select) {
    // The parent decides when the submenu is freed: menuNeedsUpdate deletes the tray menu's direct
    // submenus, and the group, the entries and their connections go with them.
    auto* submenu = new QMenu(title, &parent);
    auto* group = new QActionGroup(submenu);
    for (const Choice& choice : choices) {
        QAction* item = submenu->addAction(menuText(choiceTitle(choice)));
        // The entry keeps only the raw value; selectEngine and selectTone look the choice up again
        // from it when the entry is clicked.
        item->setData(rawValue(choice));
        item->setCheckable(true);
        item->setActionGroup(group);
        // When no choice equals `current`, no entry is ticked.
        item->setChecked(choice == current);
        // setChecked does not emit triggered, so ticking the current choice above writes nothing
        // to the settings. The entry is captured as a plain pointer because the connection ends
        // when it is deleted.
        QObject::connect(item, &QAction::triggered, submenu, [item, select] { select(*item); });
    }
    return submenu->menuAction();
}

} // namespace

MenuBarController::MenuBarController(PolishCoordinator& coordinator, Settings& settings)
    : coordinator(coordinator), settings(settings),
      idleImage(UncachedIcon::fromSvg(QStringLiteral(":/symbols/wand.and.stars.svg"))),
      busyImage(UncachedIcon::fromSvg(QStringLiteral(":/symbols/wand.and.rays.svg"))) {
    // An icon has to be in place before trayIcon.show() below; Qt warns when a tray icon is shown
    // without one.
    showBusy(false);
    connect(&busyCount, &BusyCount::busyChanged, this, &MenuBarController::showBusy);
    // The coordinator keeps this callback and can outlive the controller: AppDelegate declares the
    // controller after it, so the controller is destroyed first. The QPointer then reads null and
    // a late report does nothing.
    coordinator.onBusyChanged = [controller = QPointer(this)](bool busy) {
        if (controller)
            controller->busyCount.report(busy);
    };
    connect(&trayMenu, &QMenu::aboutToShow, this, &MenuBarController::menuNeedsUpdate);
    trayMenu.installEventFilter(this);
    // Qt does not take ownership of a context menu, so trayMenu stays a member of this object.
    trayIcon.setContextMenu(&trayMenu);
    trayIcon.show();
}

void MenuBarController::showBusy(bool busy) {
    trayIcon.setIcon(busy ? busyImage : idleImage);
    trayIcon.setToolTip(busy ? busyDescription : idleDescription);
}

// Compares the whole key press, modifiers included, with the shortcuts of the tray menu's
// top-level items; entries inside submenus are not searched. Ctrl+Q for Quit is the one shortcut
// this code sets. Other events go on to the menu as usual.
bool MenuBarController::eventFilter(QObject* watched, QEvent* event) {
    // Qt takes the shortcuts of a menu's items only from a window's menu bar, so the open tray menu
    // answers its own.
    if (event->type() == QEvent::KeyPress) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (QAction* action : trayMenu.actions()) {
            // An item without a shortcut has an empty sequence, and so does a press whose key code
            // is 0; without the first test the two would match.
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                // The menu closes before the action runs, as it does after a click. Returning true
                // keeps the menu from handling the same key as well.
                trayMenu.hide();
                action->trigger();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void MenuBarController::menuNeedsUpdate() {
    // Clearing drops the menu's own items; the submenus of the last opening go with it.
    trayMenu.clear();
    // clear() leaves submenus alone, since a submenu's action belongs to the submenu, so without
    // this line each opening would leave another Engine and Default Tone menu behind. Only direct
    // children are listed because the Model menu is a child of the Engine menu and is deleted with
    // it; listing it too could free it twice.
    qDeleteAll(trayMenu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    addItem(QStringLiteral("Polish Clipboard Text"), &MenuBarController::polishClipboard);
    // The key combination is part of the title and not the item's own shortcut, so eventFilter
    // does not answer it while the menu is open.
    addItem(QStringLiteral("Polish Selected Text (%1)")
                .arg(settings.selectionShortcut().desktopDisplayString()),
            &MenuBarController::polishSelection);
    addItem(QStringLiteral("Polish & Replace Now (%1)")
                .arg(settings.instantShortcut().desktopDisplayString()),
            &MenuBarController::polishInstant);
    // Whether there is something to undo is asked once per opening; the item does not change while
    // the menu stays open.
    addItem(
        QStringLiteral("Undo Last Polish (%1)").arg(settings.undoShortcut().desktopDisplayString()),
        &MenuBarController::undoLastPolish)
        ->setEnabled(coordinator.canUndoLastPolish());
    trayMenu.addSeparator();
    trayMenu.addAction(engineMenuItem());
    trayMenu.addAction(toneMenuItem());
    addItem(QStringLiteral("Tones…"), &MenuBarController::openTones);
    addItem(QStringLiteral("Shortcuts…"), &MenuBarController::openShortcuts);
    addItem(QStringLiteral("Engine Settings…"), &MenuBarController::openEngineSettings);
    trayMenu.addSeparator();
    addItem(QStringLiteral("On-Device Model Status…"), &MenuBarController::showModelStatus);
    addItem(QStringLiteral("Accessibility Settings…"), &MenuBarController::openAccessibility);
    addItem(QStringLiteral("Check for Updates…"), &MenuBarController::checkForUpdates);
    trayMenu.addSeparator();
    // Quit does without addItem's queued turn: quit() only asks the event loop to end and opens no
    // window inside the click.
    QAction* quit =
        trayMenu.addAction(QStringLiteral("Quit Quillet"), qApp, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

QAction* MenuBarController::addItem(const QString& title, void (MenuBarController::*action)()) {
    // The action runs on the next turn of the main queue, once the menu has finished with the
    // click: an alert's nested loop or a window then never runs inside the menu's activation, and
    // a menu rebuilt meanwhile frees no item still in use.
    QAction* item = trayMenu.addAction(menuText(title));
    // The posted call holds the controller and the method but not the item, which the next opening
    // deletes. The controller is checked again when the call runs, since it may have gone since
    // the click.
    connect(item, &QAction::triggered, this, [controller = QPointer(this), action] {
        Platform::mainQueue().post([controller, action] {
            if (controller)
                (controller->*action)();
        });
    });
    return item;
}

QAction* MenuBarController::engineMenuItem() {
    // Capturing `this` directly is enough here, because the entries belong to trayMenu, a member
    // that is destroyed with the controller.
    QAction* engines = choiceMenuItem(
        trayMenu, QStringLiteral("Engine"), Settings::allEngineChoices, settings.engineChoice(),
        Settings::title, Settings::rawValue, [this](const QAction& item) { selectEngine(item); });
    engines->menu()->addSeparator();
    engines->menu()->addAction(modelMenuItem(*engines->menu()));
    return engines;
}

QAction* MenuBarController::modelMenuItem(QMenu& parent) {
    auto* models = new QMenu(QStringLiteral("Model"), &parent);
    const Settings::EngineChoice choice = settings.engineChoice();
    const std::shared_ptr<EngineProvider>& provider = coordinator.engineProviderInstance();
    // With no server to ask, the submenu stays empty, its item is greyed and no request is
    // started.
    if (!provider->hasModelServer()) {
        models->menuAction()->setEnabled(false);
        return models->menuAction();
    }
    // Added before the request so that showModels, which clears the submenu first, removes it
    // however early the answer comes.
    models->addAction(QStringLiteral("Loading…"))->setEnabled(false);
    // Each opening sends its own request. If the menu is reopened before the first answer, the
    // first submenu is deleted and its pointer reads null, so that answer is dropped and the
    // second fills the new submenu.
    provider->listModels([controller = QPointer(this), models = QPointer(models),
                          choice](const ModelServer::Listing& listing) {
        // The menu may have been rebuilt meanwhile, or the engine changed.
        if (controller && models && controller->settings.engineChoice() == choice)
            controller->showModels(*models, choice, listing);
    });
    return models->menuAction();
}

void MenuBarController::showModels(QMenu& models, Settings::EngineChoice choice,
                                   const ModelServer::Listing& listing) {
    models.clear();
    // An error takes precedence over an empty list. Either way one greyed line is shown, and the
    // return guarantees at least one model to the code below.
    if (listing.error || listing.models.isEmpty()) {
        const QString reason = listing.error ? userFacingMessage(*listing.error).value_or(QString())
                                             : QStringLiteral("The server lists no models.");
        models.addAction(menuText(reason))->setEnabled(false);
        return;
    }
    // An empty stored model is the server's first.
    const QString stored = settings.serverModel(choice).value_or(QString());
    // With models "a" and "b", an empty stored name ticks "a", "b" ticks "b", and a stored "c"
    // that the server no longer lists ticks nothing. The setting itself is not changed here.
    const QString current = stored.isEmpty() ? listing.models.first() : stored;
    for (const QString& name : listing.models) {
        QAction* item = models.addAction(menuText(name));
        item->setData(name);
        item->setCheckable(true);
        item->setChecked(name == current);
        // The name is stored for the engine whose server was asked, carried along as `choice`, and
        // not for whichever engine is selected at the click.
        connect(item, &QAction::triggered, this,
                [this, choice, name] { settings.setServerModel(choice, name); });
    }
}

QAction* MenuBarController::toneMenuItem() {
    return choiceMenuItem(trayMenu, QStringLiteral("Default Tone"), settings.tones(),
                          settings.defaultTone(), Tones::title, Tones::rawValue,
                          [this](const QAction& item) { selectTone(item); });
}

void MenuBarController::selectEngine(const QAction& item) {
    // A raw value that matches no engine leaves the setting as it is.
    if (const auto choice = Settings::engineChoiceFromRawValue(item.data().toString()))
        settings.setEngineChoice(*choice);
}

void MenuBarController::selectTone(const QAction& item) {
    // The tone is looked up again at the click, so one removed since the menu was built is ignored
    // and the default stays.
    if (const auto tone = settings.tone(item.data().toString()))
        settings.setDefaultTone(*tone);
}

void MenuBarController::polishSelection() {
    coordinator.polishFromHotKey();
}

void MenuBarController::polishInstant() {
    coordinator.polishInstant();
}

void MenuBarController::undoLastPolish() {
    coordinator.undoLastPolish();
}

void MenuBarController::openShortcuts() {
    PreferencesWindowController::shared().show();
}

void MenuBarController::openTones() {
    TonesWindowController::shared().show();
}

void MenuBarController::openEngineSettings() {
    EngineSettingsWindowController::shared().show();
}

void MenuBarController::openAccessibility() {
    Permissions::openAccessibilitySettings();
}

void MenuBarController::checkForUpdates() {
    UpdateDialogs::checkForUpdates();
}

void MenuBarController::polishClipboard() {
    // Whitespace alone is the coordinator's to ignore; only no text at all gets the alert.
    if (const std::optional<QString> text = Platform::pasteboard().string();
        text && !text->isEmpty()) {
        coordinator.polish(*text);
        return;
    }
    Platform::alerts().runModal(PolishAlerts::clipboardEmpty());
}

void MenuBarController::showModelStatus() {
    const PolishAlerts::OnDeviceStatus status =
        FoundationModelsEngine::appleIntelligenceStatus(Platform::languageModel().availability());
    // The alert comes first in the condition so that it is shown for every status; with the
    // operands swapped, a status without settings would show nothing. The settings open only when
    // the first button was chosen and the status has some.
    if (Platform::alerts().runModal(PolishAlerts::onDeviceModelStatus(status)) ==
            Alerts::firstButton &&
        PolishAlerts::onDeviceModelHasSettings(status))
        Permissions::openAppleIntelligenceSettings();
}

#include "moc_MenuBarController.cpp"
