#include "Settings/PreferencesWindowController.h"

#include "Settings/CentredWindow.h"
#include "Settings/Settings.h"
#include "Settings/ShortcutRecorderButton.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr QSize windowSize(460, 280);
constexpr int margin = 24;
constexpr int stackSpacing = 16;
constexpr int gridToExplanationSpacing = 8;
constexpr int gridSpacing = 12;
constexpr int recorderWidth = 170;

QLabel* label(const QString& text, qreal pointSize, bool bold) {
    auto* created = new QLabel(text);
    QFont font = created->font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    created->setFont(font);
    return created;
}

} // namespace

PreferencesWindowController& PreferencesWindowController::shared() {
    // Never destroyed: the window lives as long as the application does.
    static auto* controller = new PreferencesWindowController(Settings::shared());
    return *controller;
}

PreferencesWindowController::PreferencesWindowController(Settings& settings)
    : settings(settings), shortcutsWindow(std::make_unique<QWidget>(nullptr, Qt::Window)),
      selection(new ShortcutRecorderButton(shortcutsWindow.get())),
      instant(new ShortcutRecorderButton(shortcutsWindow.get())),
      undo(new ShortcutRecorderButton(shortcutsWindow.get())) {
    // Titled and closable only: no minimise or maximise button, and a fixed size.
    shortcutsWindow->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowCloseButtonHint);
    shortcutsWindow->setFixedSize(windowSize);
    shortcutsWindow->setWindowTitle(QStringLiteral("Quillet Shortcuts"));
    buildUI();
}

PreferencesWindowController::~PreferencesWindowController() = default;

void PreferencesWindowController::buildUI() {
    QLabel* heading = label(QStringLiteral("Global shortcuts"), 14, true);
    QLabel* explanation = label(
        QStringLiteral("Click a field and press a new combination. It must include Ctrl, "
                       "Alt or Super. Press Esc to cancel or Delete to keep the current one."),
        11, false);
    explanation->setWordWrap(true);
    QPalette secondary = explanation->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    explanation->setPalette(secondary);

    const QPointer<PreferencesWindowController> self(this);
    selection->onChange = [self](const KeyboardShortcut& shortcut) {
        if (self)
            self->settings.setSelectionShortcut(shortcut);
    };
    instant->onChange = [self](const KeyboardShortcut& shortcut) {
        if (self)
            self->settings.setInstantShortcut(shortcut);
    };
    undo->onChange = [self](const KeyboardShortcut& shortcut) {
        if (self)
            self->settings.setUndoShortcut(shortcut);
    };
    for (ShortcutRecorderButton* recorder : {selection, instant, undo})
        recorder->setFixedWidth(recorderWidth);

    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(gridSpacing);
    gridLayout->setVerticalSpacing(gridSpacing);
    gridLayout->addWidget(new QLabel(QStringLiteral("Polish & preview:")), 0, 0, Qt::AlignRight);
    gridLayout->addWidget(selection, 0, 1);
    gridLayout->addWidget(new QLabel(QStringLiteral("Polish & replace now:")), 1, 0,
                          Qt::AlignRight);
    gridLayout->addWidget(instant, 1, 1);
    gridLayout->addWidget(new QLabel(QStringLiteral("Undo last polish:")), 2, 0, Qt::AlignRight);
    gridLayout->addWidget(undo, 2, 1);

    auto* restore = new QPushButton(QStringLiteral("Restore Defaults"));
    connect(restore, &QPushButton::clicked, this, &PreferencesWindowController::restoreDefaults);

    // Top to bottom from the top edge, views on the leading edge; nothing holds the bottom.
    auto* stack = new QVBoxLayout(shortcutsWindow.get());
    stack->setContentsMargins(margin, margin, margin, 0);
    stack->setSpacing(0);
    stack->addWidget(heading, 0, Qt::AlignLeft);
    stack->addSpacing(stackSpacing);
    stack->addWidget(grid, 0, Qt::AlignLeft);
    stack->addSpacing(gridToExplanationSpacing);
    stack->addWidget(explanation);
    stack->addSpacing(stackSpacing);
    stack->addWidget(restore, 0, Qt::AlignLeft);
    stack->addStretch();
}

void PreferencesWindowController::show() {
    showStoredShortcuts();
    CentredWindow::show(*shortcutsWindow);
}

void PreferencesWindowController::restoreDefaults() {
    settings.setSelectionShortcut(Settings::defaultSelectionShortcut);
    settings.setInstantShortcut(Settings::defaultInstantShortcut);
    settings.setUndoShortcut(Settings::defaultUndoShortcut);
    showStoredShortcuts();
}

void PreferencesWindowController::showStoredShortcuts() {
    selection->shortcut = settings.selectionShortcut();
    selection->updateTitle();
    instant->shortcut = settings.instantShortcut();
    instant->updateTitle();
    undo->shortcut = settings.undoShortcut();
    undo->updateTitle();
}

#include "moc_PreferencesWindowController.cpp"
