#include "Settings/Settings.h"

#include "Core/NotificationCenter.h"
#include "Engine/OllamaEngine.h"
#include "Engine/OpenAICompatibleEngine.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

const QString engineChoiceKey = QStringLiteral("engineChoice");
const QString defaultToneKey = QStringLiteral("defaultTone");
const QString ollamaBaseURLKey = QStringLiteral("ollamaBaseURL");
const QString ollamaModelKey = QStringLiteral("ollamaModel");
const QString openAIBaseURLKey = QStringLiteral("openAIBaseURL");
const QString openAIModelKey = QStringLiteral("openAIModel");
const QString customTonesGroup = QStringLiteral("CustomTones");
const QString nameKey = QStringLiteral("name");
const QString instructionKey = QStringLiteral("instruction");
const QString showChangesKey = QStringLiteral("showChanges");
const QString keystrokePermissionTokenKey = QStringLiteral("keystrokePermissionToken");
const QString selectionKeyCodeKey = QStringLiteral("polishSelectionKeyCode");
const QString selectionModifiersKey = QStringLiteral("polishSelectionModifiers");
const QString instantKeyCodeKey = QStringLiteral("polishInstantKeyCode");
const QString instantModifiersKey = QStringLiteral("polishInstantModifiers");
const QString undoKeyCodeKey = QStringLiteral("undoPolishKeyCode");
const QString undoModifiersKey = QStringLiteral("undoPolishModifiers");

// A stored string, or nothing when the key is absent or holds another kind of value.
std::optional<QString> storedString(const QSettings& store, const QString& key) {
    const QVariant value = store.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// A stored shortcut integer. Any number reads as an integer, so "12.0" is 12; one that no 32-bit
// key code or modifier set can be (a fraction, a negative or too large a number: only possible by
// editing the file by hand) reads as absent, and so does an absent key; a non-numeric value reads
// as 0.
std::optional<quint32> storedUInt32(const QSettings& store, const QString& key) {
    if (!store.contains(key))
        return std::nullopt;
    bool isNumber = false;
    const double number = store.value(key).toDouble(&isNumber);
    if (!isNumber)
        return 0;
    // A NaN fails the first comparison, an infinity the range.
    if (number != std::floor(number) || number < 0 ||
        number > double(std::numeric_limits<quint32>::max()))
        return std::nullopt;
    return quint32(number);
}

// The largest settings file read; Quillet's own is a few hundred bytes.
constexpr qint64 largestFile = 64 * 1024;

// Qt's INI reader decodes a value written "@Variant(...)" as a serialized Qt value, and a few
// crafted bytes there make it allocate gigabytes. A file that could spell that out, directly or
// through an escape (a value Quillet writes never needs one), is not read at all. The search is
// written out, as a regular expression would be compiled at every start of `quillet polish`.
bool holdsHazard(QStringView text) {
    if (text.contains(u"Variant("))
        return true;
    for (qsizetype at = text.indexOf(u'\\'); at >= 0 && at + 1 < text.size();
         at = text.indexOf(u'\\', at + 1)) {
        const QChar next = text[at + 1];
        if (next == u'x' || next == u'X' || (next >= u'0' && next <= u'7'))
            return true;
    }
    return false;
}

bool isSafeToRead(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return true;
    if (file.size() > largestFile || !file.open(QIODevice::ReadOnly))
        return false;
    return !holdsHazard(QString::fromUtf8(file.readAll()));
}

} // namespace

bool Settings::canHold(const QString& text) {
    // Written as it is (a backslash only doubled), so the whole file's check applies to it.
    return !holdsHazard(text);
}

Settings& Settings::shared() {
    static Settings settings;
    return settings;
}

Settings::Settings() = default;

Settings::Settings(QString filePath) : filePath(std::move(filePath)) {}

std::unique_ptr<QSettings> Settings::store() const {
    // Where Qt keeps an application's user settings on this desktop.
    const QString path =
        filePath.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  QStringLiteral("/Quillet/Quillet.conf")
            : filePath;
    if (isSafeToRead(path))
        return std::make_unique<QSettings>(path, QSettings::IniFormat);
    qWarning("The settings file %s is too large or holds an encoded Qt value, so Quillet uses its "
             "defaults and stores no change until the file is fixed or removed",
             qPrintable(path));
    // A store with no file: reads give the defaults and writes go nowhere.
    return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
}

QString Settings::rawValue(EngineChoice choice) {
    switch (choice) {
    case EngineChoice::automatic:
        return QStringLiteral("auto");
    case EngineChoice::appleOnDevice:
        return QStringLiteral("appleOnDevice");
    case EngineChoice::ollama:
        return QStringLiteral("ollama");
    case EngineChoice::openAICompatible:
        return QStringLiteral("openAICompatible");
    }
    Q_UNREACHABLE();
}

QString Settings::title(EngineChoice choice) {
    switch (choice) {
    case EngineChoice::automatic:
        return QStringLiteral("Automatic");
    case EngineChoice::appleOnDevice:
        return QStringLiteral("Apple On-Device");
    case EngineChoice::ollama:
        return QStringLiteral("Ollama (local)");
    case EngineChoice::openAICompatible:
        return QStringLiteral("OpenAI-compatible server");
    }
    Q_UNREACHABLE();
}

std::optional<Settings::EngineChoice> Settings::engineChoiceFromRawValue(const QString& raw) {
    for (EngineChoice choice : allEngineChoices)
        if (rawValue(choice) == raw)
            return choice;
    return std::nullopt;
}

Settings::EngineChoice Settings::engineChoice() const {
    return engineChoiceFromRawValue(string(engineChoiceKey, {})).value_or(EngineChoice::automatic);
}

void Settings::setEngineChoice(EngineChoice choice) {
    setString(engineChoiceKey, rawValue(choice));
}

Tone Settings::defaultTone() const {
    return tone(string(defaultToneKey, {})).value_or(Tone::fixGrammar);
}

void Settings::setDefaultTone(const Tone& tone) {
    setString(defaultToneKey, Tones::rawValue(tone));
}

std::vector<Tone> Settings::customTones() const {
    const auto settings = store();
    settings->beginGroup(customTonesGroup);
    // The entries by their numbers, as the file holds them: a "size" that says otherwise, or is
    // huge, changes nothing.
    std::vector<std::pair<int, QString>> entries;
    for (const QString& group : settings->childGroups()) {
        bool isNumber = false;
        const int number = group.toInt(&isNumber);
        if (isNumber && number > 0)
            entries.emplace_back(number, group);
    }
    std::sort(entries.begin(), entries.end());
    // A text with a comma, written by hand without quotes, reads as a list of its parts.
    const auto text = [&](const QString& key) -> std::optional<QString> {
        const QVariant value = settings->value(key);
        if (value.typeId() == QMetaType::QStringList)
            return value.toStringList().join(QStringLiteral(", "));
        return storedString(*settings, key);
    };
    std::vector<Tone> tones;
    for (const auto& [number, group] : entries) {
        const std::optional<QString> name = text(group + u'/' + nameKey);
        const std::optional<QString> instruction = text(group + u'/' + instructionKey);
        const std::optional<QString> problem =
            !name || !instruction ? QStringLiteral("it needs a name and an instruction")
                                  : Tones::customToneProblem(*name, *instruction, tones);
        if (problem) {
            qWarning("Custom tone %d in the settings is ignored: %s", number, qPrintable(*problem));
            continue;
        }
        tones.push_back(Tone::custom(*name, *instruction));
    }
    return tones;
}

void Settings::setCustomTones(const std::vector<Tone>& tones) {
    const auto settings = store();
    settings->remove(customTonesGroup);
    settings->beginWriteArray(customTonesGroup, int(tones.size()));
    for (std::size_t i = 0; i < tones.size(); ++i) {
        settings->setArrayIndex(int(i));
        settings->setValue(nameKey, tones[i].name());
        settings->setValue(instructionKey, tones[i].instruction());
    }
    settings->endArray();
}

std::vector<Tone> Settings::tones() const {
    std::vector<Tone> tones(Tones::all.begin(), Tones::all.end());
    for (Tone& custom : customTones())
        tones.push_back(std::move(custom));
    return tones;
}

std::optional<Tone> Settings::tone(const QString& raw) const {
    if (std::optional<Tone> builtIn = Tones::fromRawValue(raw))
        return builtIn;
    for (Tone& custom : customTones())
        if (custom.name() == raw)
            return custom;
    return std::nullopt;
}

QString Settings::ollamaBaseURL() const {
    return string(ollamaBaseURLKey, OllamaEngine::defaultBaseURL());
}

void Settings::setOllamaBaseURL(const QString& address) {
    setString(ollamaBaseURLKey, address);
}

QString Settings::ollamaModel() const {
    return string(ollamaModelKey, OllamaEngine::defaultModel());
}

void Settings::setOllamaModel(const QString& model) {
    setString(ollamaModelKey, model);
}

QString Settings::openAIBaseURL() const {
    return string(openAIBaseURLKey, OpenAICompatibleEngine::defaultBaseURL());
}

void Settings::setOpenAIBaseURL(const QString& address) {
    setString(openAIBaseURLKey, address);
}

QString Settings::openAIModel() const {
    return string(openAIModelKey, {});
}

void Settings::setOpenAIModel(const QString& model) {
    setString(openAIModelKey, model);
}

bool Settings::showChanges() const {
    return string(showChangesKey, {}) != QStringLiteral("false");
}

void Settings::setShowChanges(bool shown) {
    setString(showChangesKey, shown ? QStringLiteral("true") : QStringLiteral("false"));
}

QString Settings::keystrokePermissionToken() const {
    return string(keystrokePermissionTokenKey, {});
}

void Settings::setKeystrokePermissionToken(const QString& token) {
    setString(keystrokePermissionTokenKey, token);
}

std::optional<QString> Settings::serverBaseURL(EngineChoice choice) const {
    switch (choice) {
    case EngineChoice::appleOnDevice:
        return std::nullopt;
    case EngineChoice::automatic:
    case EngineChoice::ollama:
        return ollamaBaseURL();
    case EngineChoice::openAICompatible:
        return openAIBaseURL();
    }
    Q_UNREACHABLE();
}

void Settings::setServerBaseURL(EngineChoice choice, const QString& address) {
    if (choice == EngineChoice::openAICompatible)
        setOpenAIBaseURL(address);
    else if (choice != EngineChoice::appleOnDevice)
        setOllamaBaseURL(address);
}

std::optional<QString> Settings::serverModel(EngineChoice choice) const {
    switch (choice) {
    case EngineChoice::appleOnDevice:
        return std::nullopt;
    case EngineChoice::automatic:
    case EngineChoice::ollama:
        return ollamaModel();
    case EngineChoice::openAICompatible:
        return openAIModel();
    }
    Q_UNREACHABLE();
}

void Settings::setServerModel(EngineChoice choice, const QString& model) {
    if (choice == EngineChoice::openAICompatible)
        setOpenAIModel(model);
    else if (choice != EngineChoice::appleOnDevice)
        setOllamaModel(model);
}

KeyboardShortcut Settings::selectionShortcut() const {
    return shortcut(selectionKeyCodeKey, selectionModifiersKey, defaultSelectionShortcut);
}

void Settings::setSelectionShortcut(const KeyboardShortcut& shortcut) {
    setShortcut(shortcut, selectionKeyCodeKey, selectionModifiersKey);
}

KeyboardShortcut Settings::instantShortcut() const {
    return shortcut(instantKeyCodeKey, instantModifiersKey, defaultInstantShortcut);
}

void Settings::setInstantShortcut(const KeyboardShortcut& shortcut) {
    setShortcut(shortcut, instantKeyCodeKey, instantModifiersKey);
}

KeyboardShortcut Settings::undoShortcut() const {
    return shortcut(undoKeyCodeKey, undoModifiersKey, defaultUndoShortcut);
}

void Settings::setUndoShortcut(const KeyboardShortcut& shortcut) {
    setShortcut(shortcut, undoKeyCodeKey, undoModifiersKey);
}

QString Settings::string(const QString& key, const QString& fallback) const {
    return storedString(*store(), key).value_or(fallback);
}

void Settings::setString(const QString& key, const QString& value) {
    store()->setValue(key, value);
}

KeyboardShortcut Settings::shortcut(const QString& keyKey, const QString& modKey,
                                    const KeyboardShortcut& fallback) const {
    const auto settings = store();
    const std::optional<quint32> keyCode = storedUInt32(*settings, keyKey);
    if (!keyCode)
        return fallback;
    return {*keyCode, storedUInt32(*settings, modKey).value_or(0)};
}

void Settings::setShortcut(const KeyboardShortcut& shortcut, const QString& keyKey,
                           const QString& modKey) {
    {
        // The store writes itself to disk as it goes out of scope, before anyone hears of the
        // change, so an observer reading the shortcut sees the new value.
        const auto settings = store();
        settings->setValue(keyKey, shortcut.keyCode);
        settings->setValue(modKey, shortcut.carbonModifiers);
    }
    NotificationCenter::defaultCenter().post(shortcutsChanged);
}
