/*
 * Edits the user's own tones in a working copy, `entries`, where `selected` is the index of the
 * one in the fields, or -1 for none. show() fills the copy from the settings; adding, deleting,
 * moving, selecting and typing change the copy or the index and then call refresh(), which brings
 * the widgets into line and writes the whole list back if every entry passes its checks. While one
 * fails, the edits live in the copy alone, and the next show() replaces them with what is stored.
 * `refreshing` keeps the widgets' own signals from re-entering this cycle.
 */
#include "Settings/TonesWindowController.h"

#include "Settings/CentredWindow.h"
#include "Settings/Settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr QSize windowSize(560, 340);
constexpr int margin = 16;
constexpr int spacing = 8;
constexpr int listWidth = 170;

const QString newToneName = QStringLiteral("New Tone");

} // namespace

TonesWindowController& TonesWindowController::shared() {
    // Never destroyed: the window lives as long as the application does.
    static auto* controller = new TonesWindowController(Settings::shared());
    return *controller;
}

TonesWindowController::TonesWindowController(Settings& settings)
    : settings(settings), tonesWindow(std::make_unique<QWidget>(nullptr, Qt::Window)),
      names(new QListWidget), name(new QLineEdit), instruction(new QPlainTextEdit),
      problem(new QLabel), addTone(new QPushButton(QStringLiteral("Add"))),
      deleteTone(new QPushButton(QStringLiteral("Delete"))),
      moveUp(new QPushButton(QStringLiteral("Move Up"))),
      moveDown(new QPushButton(QStringLiteral("Move Down"))) {
    // CustomizeWindowHint drops the default decorations, so only the title and the close button
    // are left, in keeping with the fixed size.
    tonesWindow->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint);
    tonesWindow->setFixedSize(windowSize);
    tonesWindow->setWindowTitle(QStringLiteral("Quillet Tones"));
    // The controls made above have no parent until the layouts built here hand them to the window,
    // which then deletes them.
    buildUI();
}

// Defined here because the header only forward-declares QWidget, and unique_ptr needs the full
// type to delete the window.
TonesWindowController::~TonesWindowController() = default;

void TonesWindowController::buildUI() {
    names->setFixedWidth(listWidth);
    name->setMaxLength(int(Tones::maxNameLength) * 2); // room for characters of two code units
    name->setPlaceholderText(QStringLiteral("Polite Reminder"));
    instruction->setPlaceholderText(QStringLiteral("Turn the text into a short, polite reminder."));
    problem->setWordWrap(true);
    QPalette warning = problem->palette();
    warning.setColor(QPalette::WindowText, QColor(0xc0, 0x1c, 0x28));
    problem->setPalette(warning);

    connect(names, &QListWidget::currentRowChanged, this, &TonesWindowController::select);
    // textEdited reports typing only, but textChanged on the next line also fires when refresh()
    // sets the text, so editSelected() has to check `refreshing`.
    connect(name, &QLineEdit::textEdited, this, &TonesWindowController::editSelected);
    connect(instruction, &QPlainTextEdit::textChanged, this, &TonesWindowController::editSelected);
    connect(addTone, &QPushButton::clicked, this, &TonesWindowController::add);
    connect(deleteTone, &QPushButton::clicked, this, &TonesWindowController::deleteSelected);
    connect(moveUp, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(moveDown, &QPushButton::clicked, this, [this] { moveSelected(1); });

    auto* fields = new QGridLayout;
    fields->setSpacing(spacing);
    fields->addWidget(new QLabel(QStringLiteral("Name:")), 0, 0);
    fields->addWidget(name, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Instruction:")), 1, 0, Qt::AlignTop);
    fields->addWidget(instruction, 1, 1);
    fields->addWidget(problem, 2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(spacing);
    for (QPushButton* button : {addTone, deleteTone, moveUp, moveDown})
        buttons->addWidget(button);
    buttons->addStretch();

    auto* columns = new QHBoxLayout;
    columns->setSpacing(margin);
    columns->addWidget(names);
    columns->addLayout(fields);

    auto* stack = new QVBoxLayout(tonesWindow.get());
    stack->setContentsMargins(margin, margin, margin, margin);
    stack->setSpacing(spacing);
    stack->addWidget(new QLabel(QStringLiteral(
        "Your own tones follow the four built-in ones in the preview and the tray menu. The "
        "instruction tells the model how to rewrite the text.")));
    // The label was added without keeping a pointer, so its word wrap is set through the property;
    // unwrapped, the long text would not fit the fixed width.
    stack->itemAt(0)->widget()->setProperty("wordWrap", true);
    stack->addLayout(columns);
    stack->addLayout(buttons);
}

void TonesWindowController::show() {
    entries.clear();
    for (const Tone& tone : settings.customTones())
        entries.push_back({tone.name(), tone.instruction()});
    selected = entries.empty() ? -1 : 0;
    refresh();
    CentredWindow::show(*tonesWindow);
}

void TonesWindowController::add() {
    if (qsizetype(entries.size()) >= Tones::maxCustomTones)
        return;
    // A name no other tone has yet: "New Tone", "New Tone 2", …
    QString fresh = newToneName;
    // With "New Tone" and "New Tone 2" present, the first pass tries "New Tone 2", the second "New
    // Tone 3", which is free. The loop ends because the list is finite.
    for (int suffix = 2; std::any_of(entries.begin(), entries.end(),
                                     [&](const Entry& entry) { return entry.name == fresh; });
         ++suffix)
        fresh = newToneName + u' ' + QString::number(suffix);
    entries.push_back({fresh, {}});
    selected = int(entries.size()) - 1;
    refresh();
    instruction->setFocus();
}

void TonesWindowController::deleteSelected() {
    if (selected < 0)
        return;
    entries.erase(entries.begin() + selected);
    // The tone that followed takes the selection, or the new last one if the end was deleted:
    // deleting index 2 of three gives min(2, 1) = 1. Deleting the only tone gives min(0, -1) = -1,
    // no selection.
    selected = std::min(selected, int(entries.size()) - 1);
    refresh();
}

void TonesWindowController::moveSelected(int step) {
    const int target = selected + step;
    // Moving past either end does nothing: of three tones, index 0 with step -1 gives -1 and index
    // 2 with step +1 gives 3, both out of range.
    if (selected < 0 || target < 0 || target >= int(entries.size()))
        return;
    std::swap(entries[std::size_t(selected)], entries[std::size_t(target)]);
    // The selection follows the moved tone, so repeated clicks carry the same one further.
    selected = target;
    refresh();
}

void TonesWindowController::select(int row) {
    if (refreshing || row == selected)
        return;
    selected = row;
    refresh();
}

void TonesWindowController::editSelected() {
    if (refreshing || selected < 0)
        return;
    // The entry takes both fields, whichever was typed in. Since it is updated first, refresh()
    // finds the fields equal to it and leaves them and the cursor alone.
    Entry& entry = entries[std::size_t(selected)];
    entry.name = name->text();
    entry.instruction = instruction->toPlainText();
    names->item(selected)->setText(entry.name);
    refresh();
}

void TonesWindowController::refresh() {
    // Clearing the list, setting its row and filling the instruction all emit signals wired to
    // select() or editSelected(); unguarded, these would change `selected` or copy half-updated
    // fields into an entry.
    refreshing = true;
    // Rows are rebuilt only when their number changed. A rename or a move keeps the count, and the
    // loop below corrects the texts in place.
    if (names->count() != int(entries.size())) {
        names->clear();
        for (const Entry& entry : entries)
            names->addItem(entry.name);
    }
    for (int row = 0; row < int(entries.size()); ++row)
        names->item(row)->setText(entries[std::size_t(row)].name);
    names->setCurrentRow(selected);
    const bool hasSelection = selected >= 0;
    name->setEnabled(hasSelection);
    instruction->setEnabled(hasSelection);
    const Entry current = hasSelection ? entries[std::size_t(selected)] : Entry{};
    // Setting a text moves the cursor, so an unchanged field is left alone; otherwise each
    // keystroke in mid-text would throw the cursor out of place.
    if (name->text() != current.name)
        name->setText(current.name);
    if (instruction->toPlainText() != current.instruction)
        instruction->setPlainText(current.instruction);
    deleteTone->setEnabled(hasSelection);
    moveUp->setEnabled(selected > 0);
    moveDown->setEnabled(hasSelection && selected + 1 < int(entries.size()));
    addTone->setEnabled(qsizetype(entries.size()) < Tones::maxCustomTones);

    // Stored only when every tone is sound, so that fixing one never loses another.
    std::vector<Tone> tones;
    QString message;
    for (const Entry& entry : entries) {
        // `tones` holds the entries accepted so far, so each one is checked against those above it
        // in the list.
        std::optional<QString> wrong =
            Tones::customToneProblem(entry.name, entry.instruction, tones);
        if (!wrong && !(Settings::canHold(entry.name) && Settings::canHold(entry.instruction)))
            wrong = QStringLiteral("the settings file cannot hold \"Variant(\" or a backslash "
                                   "before a digit or an x");
        if (wrong) {
            // The two-argument arg() fills both places in one pass, so a "%2" typed into the name
            // is shown as it is.
            message = QStringLiteral("\"%1\" is not stored yet: %2.").arg(entry.name, *wrong);
            // Only the first problem in list order is shown; the next appears once this one is put
            // right.
            break;
        }
        tones.push_back(Tone::custom(entry.name, entry.instruction));
    }
    problem->setText(message);
    // An empty list passes too, so deleting the last tone clears the stored ones.
    if (message.isEmpty())
        settings.setCustomTones(tones);
    refreshing = false;
}
