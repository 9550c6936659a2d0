/*
 * Ties the fields of one window to the settings, the key store and the model server. Edits go
 * straight to the settings or the store through signal handlers; the way back is
 * showStoredSettings(), which fills the fields without setting off those handlers. Listings and
 * key readings answer later, so each carries the number of its request, and an answer whose number
 * is no longer the newest is dropped. show() and chooseEngine() fill in the stored values first
 * and then ask for the models, which arrive behind them.
 */
#include "Settings/EngineSettingsWindowController.h"

#include "Settings/ApiKeyStore.h"
#include "Settings/CentredWindow.h"
#include "Settings/Settings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr int windowWidth = 480;
constexpr int margin = 24;
constexpr int spacing = 12;

// A label that names `field` for keyboard and screen-reader users alike: its access key moves the
// focus there, and the field's accessible name is the label's text.
QLabel* labelFor(QWidget* field, const QString& text) {
    auto* label = new QLabel(text);
    label->setBuddy(field);
    // Qt marks an access key with '&', so "Server &address:" gives the accessible name "Server
    // address".
    field->setAccessibleName(QString(text).remove(u'&').remove(u':'));
    return label;
}

// Zero takes the plural: "Connected: 0 models".
QString connectedText(qsizetype count) {
    return count == 1 ? QStringLiteral("Connected: 1 model")
                      : QStringLiteral("Connected: %1 models").arg(count);
}

} // namespace

EngineSettingsWindowController& EngineSettingsWindowController::shared() {
    // Never destroyed: the window lives as long as the application does.
    static auto* controller =
        new EngineSettingsWindowController(Settings::shared(), ApiKeyStore::shared());
    return *controller;
}

// The provider gets no overrides, so it follows the stored engine choice, and it shares the key
// store the window saves to, so a listing uses a key that was just typed. Members are initialised
// in the order of their declaration: settingsWindow has to stay ahead of the fields, which take it
// as their parent.
EngineSettingsWindowController::EngineSettingsWindowController(Settings& settings,
                                                               ApiKeyStore& keys)
    : settings(settings), keys(keys), provider(settings, {}, &keys),
      settingsWindow(std::make_unique<QWidget>(nullptr, Qt::Window)),
      engine(new QComboBox(settingsWindow.get())), address(new QLineEdit(settingsWindow.get())),
      model(new QComboBox(settingsWindow.get())), key(new QLineEdit(settingsWindow.get())),
      keyStatus(new QLabel(settingsWindow.get())), test(new QPushButton(settingsWindow.get())),
      status(new QLabel(settingsWindow.get())) {
    // Titled and closable only: no minimise or maximise button.
    settingsWindow->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowCloseButtonHint);
    settingsWindow->setWindowTitle(QStringLiteral("Quillet Engine Settings"));
    settingsWindow->setFixedWidth(windowWidth);
    buildUI();
}

EngineSettingsWindowController::~EngineSettingsWindowController() = default;

void EngineSettingsWindowController::buildUI() {
    // Each item carries the raw value of its choice as data. chooseEngine() and
    // showStoredSettings() go by that, so the order of the items can change freely.
    for (Settings::EngineChoice choice : Settings::allEngineChoices)
        engine->addItem(Settings::title(choice), Settings::rawValue(choice));
    // `activated` comes from the user's choosing alone, not from setCurrentIndex(), so showing the
    // stored engine does not lead back into chooseEngine().
    connect(engine, &QComboBox::activated, this, &EngineSettingsWindowController::chooseEngine);

    // textEdited stays silent for setText(), so showing a stored address does not store it again.
    // The engine is read at each edit, since this one connection serves whichever engine is chosen
    // at the time.
    connect(address, &QLineEdit::textEdited, this, [this](const QString& text) {
        settings.setServerBaseURL(settings.engineChoice(), text);
    });
    // The list and the key are asked for again once the address is complete, not at every
    // keystroke.
    connect(address, &QLineEdit::editingFinished, this, [this] {
        showStoredKey();
        listModels(false);
    });

    model->setEditable(true);
    // A name typed by hand goes to the settings without becoming an entry of the list, which holds
    // the server's models only.
    model->setInsertPolicy(QComboBox::NoInsert);
    // This signal covers both typing and picking from the list, but it also fires when code
    // changes the text. Whatever fills this field must therefore block its signals, or the stored
    // model is overwritten.
    connect(model, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        settings.setServerModel(settings.engineChoice(), text);
    });

    key->setEchoMode(QLineEdit::Password);
    // As with the address, only the user's edits count: a key that setText() puts here after a
    // reading is not saved back.
    connect(key, &QLineEdit::textEdited, this, &EngineSettingsWindowController::saveKey);
    keyStatus->setWordWrap(true);

    test->setText(QStringLiteral("&Test Connection"));
    connect(test, &QPushButton::clicked, this, &EngineSettingsWindowController::testConnection);
    status->setWordWrap(true);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    status->setAccessibleName(QStringLiteral("Connection"));

    auto* form = new QFormLayout;
    form->setHorizontalSpacing(spacing);
    form->setVerticalSpacing(spacing);
    form->addRow(labelFor(engine, QStringLiteral("&Engine:")), engine);
    form->addRow(labelFor(address, QStringLiteral("Server &address:")), address);
    form->addRow(labelFor(model, QStringLiteral("&Model:")), model);
    form->addRow(labelFor(key, QStringLiteral("API &key:")), key);
    form->addRow(QString(), keyStatus);

    auto* stack = new QVBoxLayout(settingsWindow.get());
    stack->setContentsMargins(margin, margin, margin, margin);
    stack->setSpacing(spacing);
    stack->addLayout(form);
    stack->addWidget(test, 0, Qt::AlignLeft);
    stack->addWidget(status);
    stack->addStretch();

    QWidget::setTabOrder(engine, address);
    QWidget::setTabOrder(address, model);
    QWidget::setTabOrder(model, key);
    QWidget::setTabOrder(key, test);
}

void EngineSettingsWindowController::show() {
    showStoredSettings();
    CentredWindow::show(*settingsWindow);
    engine->setFocus();
    listModels(false);
}

void EngineSettingsWindowController::showStoredSettings() {
    const Settings::EngineChoice choice = settings.engineChoice();
    // Both are none for an engine without a server. The fields below are then emptied and
    // disabled, whereas a stored but empty value leaves them enabled.
    const std::optional<QString> storedAddress = settings.serverBaseURL(choice);
    const std::optional<QString> storedModel = settings.serverModel(choice);
    // Filling the fields is no edit of the user's, so nothing is stored meanwhile.
    const QSignalBlocker blockModel(model);
    engine->setCurrentIndex(engine->findData(Settings::rawValue(choice)));
    address->setText(storedAddress.value_or(QString()));
    address->setEnabled(storedAddress.has_value());
    model->clear();
    // Set after clear(), which can take the text with it. The stored model need not be in the
    // list, which is empty until a listing answers.
    model->setEditText(storedModel.value_or(QString()));
    model->setEnabled(storedModel.has_value());
    model->lineEdit()->setPlaceholderText(choice == Settings::EngineChoice::openAICompatible
                                              ? QStringLiteral("The server's first model")
                                              : QString());
    test->setEnabled(storedAddress.has_value());
    status->clear();
    // Comes after the address is filled in, since the key is read for the address in the field.
    showStoredKey();
}

void EngineSettingsWindowController::showStoredKey() {
    const bool takesKey = settings.engineChoice() == Settings::EngineChoice::openAICompatible;
    // Emptied before the reading, so the key of an earlier address does not linger, and because
    // the answer below fills only an empty field.
    key->clear();
    key->setEnabled(takesKey);
    keyStatus->clear();
    if (!takesKey)
        return;
    // The count goes up before it is captured. With readings 4 and 5 both out, the answer to 4 is
    // dropped even if it arrives last. The QPointer covers a controller destroyed in the meantime.
    keys.read(address->text(), [self = QPointer(this), asked = ++keyReading,
                                shownFor = address->text()](const QString& saved) {
        // Only the newest reading, for the address still shown, and never over the user's typing.
        if (self && asked == self->keyReading && shownFor == self->address->text() &&
            self->key->text().isEmpty())
            self->key->setText(saved);
    });
}

void EngineSettingsWindowController::saveKey(const QString& text) {
    // Typing overtakes any reading still out.
    ++keyReading;
    // Runs at every edit and saves under the address now shown; emptying the field removes the
    // key. While one write is out, the store keeps only the newest text waiting, so quick typing
    // does not pile up writes, and an overtaken one never answers here.
    keys.save(address->text(), text, [self = QPointer(this)](bool saved) {
        if (self)
            self->keyStatus->setText(saved ? QString() : ApiKeyStore::noKeyringMessage());
    });
}

// Item data that names no engine leaves the setting alone. The fields are refilled from the stored
// choice either way, which also clears the status left by the previous engine.
void EngineSettingsWindowController::chooseEngine(int index) {
    if (const auto choice = Settings::engineChoiceFromRawValue(engine->itemData(index).toString()))
        settings.setEngineChoice(*choice);
    showStoredSettings();
    listModels(false);
}

void EngineSettingsWindowController::testConnection() {
    status->setText(QStringLiteral("Testing…"));
    listModels(true);
}

void EngineSettingsWindowController::listModels(bool report) {
    // An engine without a server has nothing to list, so the status and the list stay as they are.
    if (!provider.hasModelServer())
        return;
    // Works like the key readings: the first request is number 1, and its answer is dropped once
    // request 2 has been made. `report` travels with its own request, so a background listing
    // never writes to the status.
    provider.listModels(
        [self = QPointer(this), asked = ++listing, report](const ModelServer::Listing& answer) {
            // An answer for an engine or address since changed is of no use.
            if (self && asked == self->listing)
                self->showModels(answer, report);
        });
}

// A background listing that fails changes nothing on screen. A failed test shows its message, or
// an empty status when the error has none for the user, and keeps the models listed before.
void EngineSettingsWindowController::showModels(const ModelServer::Listing& listing, bool report) {
    if (report)
        status->setText(listing.error ? userFacingMessage(*listing.error).value_or(QString())
                                      : connectedText(listing.models.size()));
    if (listing.error)
        return;
    // The list changes under the text the user sees, which stays as it was.
    const QSignalBlocker blockModel(model);
    const QString shown = model->currentText();
    model->clear();
    model->addItems(listing.models);
    // Adding items to an empty box makes the first one current and shows its name. With "b" typed
    // and the models a and b arriving, the field would turn to "a"; dropping the selection and
    // putting the text back keeps "b".
    model->setCurrentIndex(-1);
    model->setEditText(shown);
}

#include "moc_EngineSettingsWindowController.cpp"
