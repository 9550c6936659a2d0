/*
 * Builds the shortcuts window with one of three contents, chosen once at construction, and keeps
 * it in step with what is stored or assigned. A recorded combination goes through the recorder's
 * callback into Settings, and the layout notes are then worked out from Settings again, so the
 * stored values are the one source for the display. Triggers assigned by the desktop travel the
 * other way, arriving by notification and being read from HotKeyManager. The recorders and notes
 * exist whichever content is built, because the refresh before each showing writes to them
 * unconditionally.
 */
#include "Settings/PreferencesWindowController.h"

#include "Core/NotificationCenter.h"
#include "Platform/HotKeys.h"
#include "Platform/Platform.h"
#include "Settings/CentredWindow.h"
#include "Settings/HotKeyManager.h"
#include "Settings/Settings.h"
#include "Settings/ShortcutRecorderButton.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

// The width never changes; the height is a minimum that showLayoutNotes() may raise.
constexpr QSize windowSize(460, 280);
constexpr int margin = 24;
constexpr int stackSpacing = 16;
constexpr int gridToExplanationSpacing = 8;
constexpr int gridSpacing = 12;
// Shared by the recorders and the notes, so a note wraps within the column of the field above it.
constexpr int recorderWidth = 170;

const QString layoutNote =
    QStringLiteral("This combination also switches the keyboard layout on this desktop.");

// The label is created without a parent; it gets an owner only when a layout installed on a widget
// takes it in, so a caller must add it to one.
QLabel* label(const QString& text, qreal pointSize, bool bold) {
    auto* created = new QLabel(text);
    QFont font = created->font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    created->setFont(font);
    return created;
}

QLabel* secondaryLabel(const QString& text) {
    QLabel* created = label(text, 11, false);
    created->setWordWrap(true);
    QPalette secondary = created->palette();
    // The dimmer placeholder colour is taken from the label's own palette, so it suits the light
    // or dark theme in use.
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    created->setPalette(secondary);
    return created;
}

// Rows of a label and its control.
QGridLayout* formLayout(QWidget* grid) {
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(gridSpacing);
    layout->setVerticalSpacing(gridSpacing);
    return layout;
}

// Top to bottom from the top edge, views on the leading edge; nothing holds the bottom. The
// heading and the grid come first.
QVBoxLayout* stackFromTop(QWidget& window, QLabel* heading, QWidget* grid) {
    // Constructing the layout on the window also installs it there, which showLayoutNotes() relies
    // on when it asks window.layout() for a size. Each build method must therefore come through
    // here, and only once, as a widget holds a single layout.
    auto* stack = new QVBoxLayout(&window);
    stack->setContentsMargins(margin, margin, margin, 0);
    // With no automatic spacing, the gaps are exactly those the build methods add by hand.
    stack->setSpacing(0);
    stack->addWidget(heading, 0, Qt::AlignLeft);
    stack->addSpacing(stackSpacing);
    stack->addWidget(grid, 0, Qt::AlignLeft);
    return stack;
}

// Where the desktop of this session binds a key to a command.
QString bindingPlace() {
    // The variable is a colon-separated list in any letter case: "ubuntu:GNOME" becomes UBUNTU and
    // GNOME and matches the first test, and "sway" matches as SWAY. Unset or unknown, it falls
    // through to the general sentence.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper().split(u':', Qt::SkipEmptyParts);
    if (desktops.contains(QLatin1String("GNOME")))
        return QStringLiteral("In Settings \u2192 Keyboard \u2192 View and Customize Shortcuts "
                              "\u2192 Custom Shortcuts, add one for each command.");
    if (desktops.contains(QLatin1String("KDE")))
        return QStringLiteral("In System Settings \u2192 Shortcuts, choose Add New \u2192 Command "
                              "or Script for each command.");
    if (desktops.contains(QLatin1String("SWAY")))
        return QStringLiteral("In sway's configuration, add a line for each, such as: "
                              "bindsym Ctrl+Alt+p exec quillet --polish");
    return QStringLiteral("Bind each command to a key in your desktop's keyboard settings.");
}

// Where the desktop of this session changes the shortcuts it binds for Quillet, for a desktop
// whose portal cannot open that place itself.
QString shortcutSettingsPlace() {
    // Read the same way as in bindingPlace(), but only KDE has its own wording here; a list such
    // as "ubuntu:GNOME" gets the general sentence.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper().split(u':', Qt::SkipEmptyParts);
    if (desktops.contains(QLatin1String("KDE")))
        return QStringLiteral("Change them in System Settings → Shortcuts, under Quillet.");
    return QStringLiteral("Change them in your desktop's keyboard settings.");
}

} // namespace

PreferencesWindowController& PreferencesWindowController::shared() {
    // Never destroyed: the window lives as long as the application does.
    static auto* controller = new PreferencesWindowController(Settings::shared());
    return *controller;
}

// The window is declared before the recorders and notes in the class, so it already exists when
// they take it as their parent; keep that order. They are raw pointers because the window's widget
// tree deletes them.
PreferencesWindowController::PreferencesWindowController(Settings& settings)
    : settings(settings), shortcutsWindow(std::make_unique<QWidget>(nullptr, Qt::Window)),
      selection(new ShortcutRecorderButton(shortcutsWindow.get())),
      instant(new ShortcutRecorderButton(shortcutsWindow.get())),
      undo(new ShortcutRecorderButton(shortcutsWindow.get())),
      selectionNote(new QLabel(layoutNote, shortcutsWindow.get())),
      instantNote(new QLabel(layoutNote, shortcutsWindow.get())),
      undoNote(new QLabel(layoutNote, shortcutsWindow.get())) {
    // Titled and closable only: no minimise or maximise button, and a fixed size.
    shortcutsWindow->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowCloseButtonHint);
    shortcutsWindow->setFixedSize(windowSize);
    shortcutsWindow->setWindowTitle(QStringLiteral("Quillet Shortcuts"));
    // A desktop that binds shortcuts itself is asked about first, since the second test alone
    // would give it the command list if it also refused the hot-key handler. With no manager alive
    // the recorders are shown. The choice is not made again, so the manager should exist before
    // the first use of shared().
    if (HotKeyManager::desktopBindsShortcuts())
        buildDesktopBoundUI();
    else if (const HotKeyManager* hotKeys = HotKeyManager::shared();
             hotKeys && !hotKeys->desktopOffersHotKeys())
        buildCommandsUI();
    else
        buildUI();
}

// Defined here, where QWidget is a complete type: the header only declares it, and the unique_ptr
// cannot delete an incomplete type.
PreferencesWindowController::~PreferencesWindowController() = default;

void PreferencesWindowController::buildUI() {
    QLabel* heading = label(QStringLiteral("Global shortcuts"), 14, true);
    QLabel* explanation = secondaryLabel(
        QStringLiteral("Click a field and press a new combination. It must include Ctrl, "
                       "Alt or Super. Press Esc to cancel or Delete to keep the current one."));

    // The callbacks live in the recorders, so they hold a guarded pointer that turns null once the
    // controller is gone, rather than a bare this.
    const QPointer<PreferencesWindowController> self(this);
    selection->onChange = [self](const KeyboardShortcut& shortcut) {
        if (!self)
            return;
        // Stored first, because showLayoutNotes() reads the combination back from Settings and
        // would otherwise judge the old one.
        self->settings.setSelectionShortcut(shortcut);
        self->showLayoutNotes();
    };
    instant->onChange = [self](const KeyboardShortcut& shortcut) {
        if (!self)
            return;
        self->settings.setInstantShortcut(shortcut);
        self->showLayoutNotes();
    };
    undo->onChange = [self](const KeyboardShortcut& shortcut) {
        if (!self)
            return;
        self->settings.setUndoShortcut(shortcut);
        self->showLayoutNotes();
    };
    for (ShortcutRecorderButton* recorder : {selection, instant, undo})
        recorder->setFixedWidth(recorderWidth);

    // Adding the recorders and notes to this grid moves them from the window to the grid, which
    // stackFromTop() then places in the window, so the window still owns them all.
    auto* grid = new QWidget;
    auto* gridLayout = formLayout(grid);
    gridLayout->addWidget(new QLabel(QStringLiteral("Polish & preview:")), 0, 0, Qt::AlignRight);
    gridLayout->addWidget(selection, 0, 1);
    // Shortcuts take the even rows and their notes the odd row beneath, in the recorder's column.
    // A hidden note takes no room, so its row closes up.
    gridLayout->addWidget(selectionNote, 1, 1);
    gridLayout->addWidget(new QLabel(QStringLiteral("Polish & replace now:")), 2, 0,
                          Qt::AlignRight);
    gridLayout->addWidget(instant, 2, 1);
    gridLayout->addWidget(instantNote, 3, 1);
    gridLayout->addWidget(new QLabel(QStringLiteral("Undo last polish:")), 4, 0, Qt::AlignRight);
    gridLayout->addWidget(undo, 4, 1);
    gridLayout->addWidget(undoNote, 5, 1);
    for (QLabel* note : {selectionNote, instantNote, undoNote}) {
        note->setWordWrap(true);
        note->setFixedWidth(recorderWidth);
        // Hidden explicitly, so that showing the window does not reveal it; showLayoutNotes()
        // decides from then on.
        note->hide();
    }

    auto* restore = new QPushButton(QStringLiteral("Restore Defaults"));
    connect(restore, &QPushButton::clicked, this, &PreferencesWindowController::restoreDefaults);

    QVBoxLayout* stack = stackFromTop(*shortcutsWindow, heading, grid);
    stack->addSpacing(gridToExplanationSpacing);
    stack->addWidget(explanation);
    stack->addSpacing(stackSpacing);
    stack->addWidget(restore, 0, Qt::AlignLeft);
    stack->addStretch();
}

// The recorders are already children of the window but enter no layout here, so unless hidden they
// would appear over the content at its top left corner.
void PreferencesWindowController::buildCommandsUI() {
    // Nothing to record: the recorders stay out of sight.
    for (ShortcutRecorderButton* recorder : {selection, instant, undo})
        recorder->hide();
    QLabel* heading = label(QStringLiteral("Keyboard shortcuts"), 14, true);
    QLabel* explanation = secondaryLabel(
        QStringLiteral("This desktop lets no application set its own global shortcuts. Bind "
                       "these commands to keys instead. ") +
        bindingPlace() + QStringLiteral(" Undo Last Polish is in the tray menu."));

    auto* grid = new QWidget;
    auto* gridLayout = formLayout(grid);
    const auto addCommand = [gridLayout](int row, const QString& flow, const QString& command) {
        gridLayout->addWidget(new QLabel(flow), row, 0, Qt::AlignRight);
        auto* shown = new QLabel(command);
        // Selectable, so it can be copied into the desktop's settings.
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        gridLayout->addWidget(shown, row, 1);
    };
    addCommand(0, QStringLiteral("Polish & preview:"), QStringLiteral("quillet --polish"));
    addCommand(1, QStringLiteral("Polish & replace now:"), QStringLiteral("quillet --polish-now"));

    QVBoxLayout* stack = stackFromTop(*shortcutsWindow, heading, grid);
    stack->addSpacing(stackSpacing);
    stack->addWidget(explanation);
    stack->addStretch();
}

// Creating the two assigned labels also marks this kind of window: restoreDefaults() takes a
// non-null assignedPreview to mean that the desktop binds the shortcuts.
void PreferencesWindowController::buildDesktopBoundUI() {
    // The desktop records the keys: the recorders stay out of sight.
    for (ShortcutRecorderButton* recorder : {selection, instant, undo})
        recorder->hide();
    QLabel* heading = label(QStringLiteral("Global shortcuts"), 14, true);
    // Dereferenced without a check, so this method may run only where the platform provides
    // desktop shortcuts; the constructor comes here only after desktopBindsShortcuts() has said
    // so.
    DesktopShortcuts& desktop = *Platform::hotKeys().desktopShortcuts();
    QLabel* explanation = secondaryLabel(
        QStringLiteral("The desktop binds these shortcuts for Quillet. ") +
        (desktop.canOpenSettings() ? QStringLiteral("Change them in its shortcut settings.")
                                   : shortcutSettingsPlace()) +
        QStringLiteral(" Undo Last Polish is in the tray menu."));

    auto* grid = new QWidget;
    auto* gridLayout = formLayout(grid);
    assignedPreview = new QLabel;
    assignedInstant = new QLabel;
    gridLayout->addWidget(new QLabel(QStringLiteral("Polish & preview:")), 0, 0, Qt::AlignRight);
    gridLayout->addWidget(assignedPreview, 0, 1);
    gridLayout->addWidget(new QLabel(QStringLiteral("Polish & replace now:")), 1, 0,
                          Qt::AlignRight);
    gridLayout->addWidget(assignedInstant, 1, 1);

    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // The same condition picks the wording above, so the text names a place to look exactly when
    // there is no button to open it.
    if (desktop.canOpenSettings()) {
        auto* open = new QPushButton(QStringLiteral("Open Shortcut Settings"));
        connect(open, &QPushButton::clicked, this, [] {
            // Looked up again at each click instead of keeping the reference from above, and a
            // null result makes the click do nothing.
            if (DesktopShortcuts* shortcuts = Platform::hotKeys().desktopShortcuts())
                shortcuts->openSettings();
        });
        buttonRow->addWidget(open);
    }
    auto* restore = new QPushButton(QStringLiteral("Restore Defaults"));
    connect(restore, &QPushButton::clicked, this, &PreferencesWindowController::restoreDefaults);
    buttonRow->addWidget(restore);

    QVBoxLayout* stack = stackFromTop(*shortcutsWindow, heading, grid);
    stack->addSpacing(stackSpacing);
    stack->addWidget(explanation);
    stack->addSpacing(stackSpacing);
    stack->addWidget(buttons, 0, Qt::AlignLeft);
    stack->addStretch();
    NotificationCenter::defaultCenter().addObserver(HotKeyManager::desktopShortcutsChanged, this,
                                                    [this] { showAssignedTriggers(); });
    // An answer that came before the window was built will not be announced again, so the labels
    // are filled once by hand; later answers reach them through the observer.
    showAssignedTriggers();
}

void PreferencesWindowController::showAssignedTriggers() {
    const std::vector<DesktopShortcuts::Assignment> assignments =
        HotKeyManager::desktopAssignments();
    const auto show = [&assignments](QLabel* shown, const QString& id) {
        const auto found =
            std::find_if(assignments.begin(), assignments.end(),
                         [&id](const DesktopShortcuts::Assignment& one) { return one.id == id; });
        // An id missing from the list means no answer for it yet, while an id with an empty
        // trigger means the desktop answered without giving it a key. Before any answer the list
        // is empty, so both labels say they are waiting.
        if (found == assignments.end())
            shown->setText(QStringLiteral("Waiting for the desktop…"));
        else if (found->trigger.isEmpty())
            shown->setText(QStringLiteral("None assigned"));
        else
            shown->setText(found->trigger);
    };
    show(assignedPreview, HotKeyManager::previewShortcutID);
    show(assignedInstant, HotKeyManager::instantShortcutID);
}

void PreferencesWindowController::show() {
    // Refreshed before showing, so changes made elsewhere since the last time appear, and the
    // window has its final height before it is centred. The assigned triggers need no refresh
    // here, as their observer keeps them current.
    showStoredShortcuts();
    CentredWindow::show(*shortcutsWindow);
}

void PreferencesWindowController::restoreDefaults() {
    settings.setSelectionShortcut(Settings::defaultSelectionShortcut);
    settings.setInstantShortcut(Settings::defaultInstantShortcut);
    settings.setUndoShortcut(Settings::defaultUndoShortcut);
    // The setters change only what is stored, so the recorders are loaded again from Settings.
    showStoredShortcuts();
    // Elsewhere assignedPreview stays null and storing the defaults is enough; here the desktop
    // keeps its earlier assignment unless it is asked afresh.
    if (HotKeyManager* hotKeys = HotKeyManager::shared(); hotKeys && assignedPreview)
        hotKeys->proposeAgain();
}

void PreferencesWindowController::showStoredShortcuts() {
    selection->shortcut = settings.selectionShortcut();
    // Follows each assignment so that the button's text matches the combination just loaded.
    selection->updateTitle();
    instant->shortcut = settings.instantShortcut();
    instant->updateTitle();
    undo->shortcut = settings.undoShortcut();
    undo->updateTitle();
    showLayoutNotes();
}

void PreferencesWindowController::showLayoutNotes() {
    // The notes are set before the size is measured, because a layout leaves hidden widgets out of
    // its size hint. A hint of 250 keeps the height at 280, and one of 310 raises it to 310. Each
    // call starts from windowSize again, so the window shrinks back when the notes go.
    selectionNote->setVisible(
        HotKeyManager::switchesLayout(settings.selectionShortcut().carbonModifiers));
    instantNote->setVisible(
        HotKeyManager::switchesLayout(settings.instantShortcut().carbonModifiers));
    undoNote->setVisible(HotKeyManager::switchesLayout(settings.undoShortcut().carbonModifiers));
    // The window keeps its size unless a note needs more.
    shortcutsWindow->setFixedSize(
        windowSize.width(),
        std::max(windowSize.height(), shortcutsWindow->layout()->sizeHint().height()));
}

#include "moc_PreferencesWindowController.cpp"
