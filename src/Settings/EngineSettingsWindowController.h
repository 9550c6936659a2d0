#pragma once
// The "Quillet Engine Settings" window: the engine, its server's address and model (an editable
// list filled from the server), the API key of an OpenAI-compatible server (kept in the keyring,
// never in the settings) and Test Connection. Every field stores to the settings as it
// changes, and the window reads them afresh each time it is shown. One window for the whole run;
// closing it only hides it.

#include "Settings/EngineProvider.h"

#include <QObject>

#include <memory>

class ApiKeyStore;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class Settings;

class EngineSettingsWindowController : public QObject {
    Q_OBJECT

public:
    // The application's one controller, on the user's settings and keys, created on first use.
    static EngineSettingsWindowController& shared();

    EngineSettingsWindowController(Settings& settings, ApiKeyStore& keys);
    ~EngineSettingsWindowController() override;

    // Shows the window with the stored settings, centred and in front, and lists the models of
    // the chosen server in the background.
    void show();
    // Asks the chosen server for its models and says how that went.
    void testConnection();

    QWidget& window() const { return *settingsWindow; }
    QComboBox& engineField() const { return *engine; }
    QLineEdit& addressField() const { return *address; }
    QComboBox& modelField() const { return *model; }
    QLineEdit& keyField() const { return *key; }
    // Says when the key could not be saved.
    QLabel& keyStatusLabel() const { return *keyStatus; }
    QPushButton& testButton() const { return *test; }
    QLabel& connectionStatus() const { return *status; }

private:
    void buildUI();
    // Puts the stored values of the chosen engine into the fields.
    void showStoredSettings();
    void chooseEngine(int index);
    // Shows the key saved for the address shown, for the OpenAI-compatible server alone.
    void showStoredKey();
    void saveKey(const QString& text);
    // Lists the chosen server's models into the model field; `report` also says how it went.
    void listModels(bool report);
    void showModels(const ModelServer::Listing& listing, bool report);

    Settings& settings;
    ApiKeyStore& keys;
    EngineProvider provider;
    std::unique_ptr<QWidget> settingsWindow;
    QComboBox* engine; // all owned by the window
    QLineEdit* address;
    QComboBox* model;
    QLineEdit* key;
    QLabel* keyStatus;
    QPushButton* test;
    QLabel* status;
    // Count the listings and key readings asked for, so only the newest one's answer is shown.
    int listing = 0;
    int keyReading = 0;
};
