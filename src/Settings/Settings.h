#pragma once
// The persisted configuration: engine, default tone, the address and model of the Ollama server and
// of the OpenAI-compatible one, and the three global shortcuts. A thin typed layer over the
// user-defaults store that caches nothing, so every read sees the latest stored value, including
// one written by another process.

#include "Core/KeyboardShortcut.h"
#include "Engine/Tone.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QSettings;

class Settings {
public:
    // The stored form of each case is its name; `automatic` is stored as "auto".
    enum class EngineChoice { automatic, appleOnDevice, ollama, openAICompatible };
    // Every choice, in the order menus list them.
    static constexpr std::array<EngineChoice, 4> allEngineChoices{
        EngineChoice::automatic, EngineChoice::appleOnDevice, EngineChoice::ollama,
        EngineChoice::openAICompatible};

    // Posted on the default notification center after each shortcut write.
    static inline const QString shortcutsChanged = QStringLiteral("QuilletShortcutsChanged");

    static constexpr KeyboardShortcut defaultSelectionShortcut{35, KeyboardShortcut::cmdKey |
                                                                       KeyboardShortcut::optionKey};
    static constexpr KeyboardShortcut defaultInstantShortcut{
        35, KeyboardShortcut::cmdKey | KeyboardShortcut::shiftKey | KeyboardShortcut::optionKey};
    // Undo Last Polish: Z (key code 6) with the preview's modifiers.
    static constexpr KeyboardShortcut defaultUndoShortcut{6, KeyboardShortcut::cmdKey |
                                                                 KeyboardShortcut::optionKey};

    // The application's own store, created on first use.
    static Settings& shared();

    // The user's store: the application's native settings file (on Linux
    // $XDG_CONFIG_HOME/Quillet/Quillet.conf).
    Settings();
    // A store in the INI file at `filePath`, for tests.
    explicit Settings(QString filePath);

    EngineChoice engineChoice() const;
    void setEngineChoice(EngineChoice choice);
    // The stored tone among all tones; Fix Grammar when it is none of them.
    Tone defaultTone() const;
    void setDefaultTone(const Tone& tone);

    // Whether a text typed by the user can be stored: a file holding "Variant(" or a backslash
    // before a digit or an x is not read at all (see store()).
    static bool canHold(const QString& text);

    // The user's own tones, in their order: the [CustomTones] array of `name` and `instruction`.
    // An entry that cannot be a tone (Tones::customToneProblem, a name already taken, past the
    // eighth) is left out with a warning, one entry at a time.
    std::vector<Tone> customTones() const;
    // Stores the given custom tones in place of the old ones.
    void setCustomTones(const std::vector<Tone>& tones);
    // The built-in tones, then the custom ones.
    std::vector<Tone> tones() const;
    // The tone of all tones whose raw value is `raw`.
    std::optional<Tone> tone(const QString& raw) const;
    // A stored string is taken as it is, even when empty.
    QString ollamaBaseURL() const;
    void setOllamaBaseURL(const QString& address);
    QString ollamaModel() const;
    void setOllamaModel(const QString& model);
    QString openAIBaseURL() const;
    void setOpenAIBaseURL(const QString& address);
    // Empty by default: the first model the server lists.
    QString openAIModel() const;
    void setOpenAIModel(const QString& model);

    // Whether the preview marks what a rewrite changed; on unless stored "false".
    bool showChanges() const;
    void setShowChanges(bool shown);

    // The desktop's token for letting Quillet press keys again without asking; empty when none.
    QString keystrokePermissionToken() const;
    void setKeystrokePermissionToken(const QString& token);

    // The address and model of the server the engine `choice` comes to: Ollama's for automatic and
    // ollama, the OpenAI-compatible server's for openAICompatible; none for the on-device model.
    std::optional<QString> serverBaseURL(EngineChoice choice) const;
    void setServerBaseURL(EngineChoice choice, const QString& address);
    std::optional<QString> serverModel(EngineChoice choice) const;
    void setServerModel(EngineChoice choice, const QString& model);

    KeyboardShortcut selectionShortcut() const;
    void setSelectionShortcut(const KeyboardShortcut& shortcut);
    KeyboardShortcut instantShortcut() const;
    void setInstantShortcut(const KeyboardShortcut& shortcut);
    KeyboardShortcut undoShortcut() const;
    void setUndoShortcut(const KeyboardShortcut& shortcut);

    static QString rawValue(EngineChoice choice);
    // The choice as menus and windows name it.
    static QString title(EngineChoice choice);
    // Exact, case-sensitive match of a raw value; anything else is no choice.
    static std::optional<EngineChoice> engineChoiceFromRawValue(const QString& raw);

private:
    // A fresh view of the store for every access: QSettings re-reads a file changed on disk.
    std::unique_ptr<QSettings> store() const;
    QString string(const QString& key, const QString& fallback) const;
    void setString(const QString& key, const QString& value);
    KeyboardShortcut shortcut(const QString& keyKey, const QString& modKey,
                              const KeyboardShortcut& fallback) const;
    void setShortcut(const KeyboardShortcut& shortcut, const QString& keyKey,
                     const QString& modKey);

    QString filePath; // empty for the user's store
};
