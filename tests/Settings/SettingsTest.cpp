/*
 * Checks the settings store against an INI file on disk, through its getters and setters and by
 * looking at the stored entries with QSettings. Each test gets a temporary folder of its own, so
 * nothing stored by one is seen by the next. Tests of reading put raw lines in the file and then
 * ask the same long-lived store, which has to notice the change by itself. Tests of writing call a
 * setter and then look through a second object on the same path. The shortcut setters also post to
 * the default notification center, where one test listens and reads the stored pair back.
 */
#include "Settings/Settings.h"
#include "Core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QObject>
#include <QSettings>
#include <QTemporaryDir>

#include <vector>

namespace {

// A settings file of its own per test; `write` edits it the way another process would.
class SettingsTest : public testing::Test {
protected:
    // These three members depend on their order: the path is built from the folder, and the store
    // from the path. Destruction runs the other way, so the store is gone before the folder is
    // removed.
    QTemporaryDir folder;
    QString path = folder.filePath("Quillet.conf");
    Settings settings{path};

    // Replaces the whole file, so a key left out of iniLines is absent afterwards even if an
    // earlier call stored it. QSettings reads keys without a group from [General]. The data is
    // flushed when the local QFile is destroyed, before the caller reads any setting. A failed
    // assertion here leaves only this helper, not the test that called it.
    void write(const QByteArray& iniLines) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\n" + iniLines + "\n");
    }
};

TEST_F(SettingsTest, AFreshStoreYieldsEveryDefaultAndWritesNothing) {
    EXPECT_EQ(settings.engineChoice(), Settings::EngineChoice::automatic);
    EXPECT_EQ(settings.defaultTone(), Tone::fixGrammar);
    EXPECT_EQ(settings.ollamaBaseURL(), "http://127.0.0.1:11434");
    EXPECT_EQ(settings.ollamaModel(), "llama3.2");
    EXPECT_EQ(settings.openAIBaseURL(), "http://127.0.0.1:8080");
    EXPECT_EQ(settings.openAIModel(), "");
    // The first number is the key code and the second the modifier bits. The instant shortcut
    // shares key 35 and differs by one more bit: 0x0900 + 0x0200 = 0x0B00.
    EXPECT_EQ(settings.selectionShortcut(), (KeyboardShortcut{35, 0x0900}));
    EXPECT_EQ(settings.instantShortcut(), (KeyboardShortcut{35, 0x0B00}));
    EXPECT_EQ(settings.undoShortcut(), (KeyboardShortcut{6, 0x0900}));
    EXPECT_TRUE(settings.showChanges());
    // Reading must not store the defaults: after all the getters above, the file still does not
    // exist.
    EXPECT_FALSE(QFile::exists(path));
}

// The README's example, as a user would paste it into the file.
const QByteArray customTonesExample = R"([CustomTones]
1\name=Bulleted List
1\instruction=Turn the text into a short bulleted list, one point per line.
2\name=Polite Reminder
2\instruction="Rewrite the text as a short, polite reminder, friendly but clear about what is due."
size=2
)";

TEST_F(SettingsTest, ReadsAndWritesTheCustomTonesAfterTheBuiltInOnes) {
    {
        // The inner block closes the file, and so flushes it, before the store is asked for
        // anything.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\ndefaultTone=Polite Reminder\n\n" + customTonesExample);
    }
    const std::vector<Tone> expected{
        Tone::custom("Bulleted List",
                     "Turn the text into a short bulleted list, one point per line."),
        Tone::custom("Polite Reminder", "Rewrite the text as a short, polite reminder, friendly "
                                        "but clear about what is due.")};
    EXPECT_EQ(settings.customTones(), expected);
    // A default tone may name a custom tone, so resolving it depends on the custom tones in the
    // same file.
    EXPECT_EQ(settings.defaultTone(), expected[1]);
    // Four built-in tones come first and the two custom ones follow, which puts the first custom
    // tone at index 4.
    EXPECT_EQ(settings.tones().size(), 6u);
    EXPECT_EQ(settings.tones()[4], expected[0]);
    EXPECT_EQ(settings.tone("concise"), Tone::concise);
    EXPECT_EQ(settings.tone("polite reminder"), std::nullopt) << "names match exactly";

    // Written back as an array that reads the same, with no entry of the old one left over.
    settings.setCustomTones({expected[1]});
    EXPECT_EQ(Settings(path).customTones(), std::vector<Tone>{expected[1]});
    // The array's own size entry has to shrink with it, from 2 to 1, or a reader going by the size
    // would look for a second tone.
    EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("CustomTones/size"), QVariant("1"));
    EXPECT_FALSE(QSettings(path, QSettings::IniFormat).contains("CustomTones/2/name"));
}

// Each entry that cannot be a tone is left out, with a warning naming it, and the rest are kept.
TEST_F(SettingsTest, IgnoresMalformedCustomTonesOneByOne) {
    // Entry 1 is good and entries 2 to 6 each break one rule. Entry 4 shows that a name is taken
    // regardless of case, as "good" clashes with "Good", although looking a tone up by name is
    // exact. The quotes in entry 6 keep the trailing space, which an INI value would otherwise
    // lose. The huge size must cost nothing: numbers with no entry give neither a tone nor a
    // warning.
    QByteArray lines = "[CustomTones]\n"
                       "1\\name=Good\n1\\instruction=Fine.\n"
                       "2\\name=\n2\\instruction=A tone with no name.\n"
                       "3\\name=No Instruction\n"
                       "4\\name=good\n4\\instruction=The name is taken.\n"
                       "5\\name=Friendly\n5\\instruction=A built-in name.\n"
                       "6\\name=\"Spaced \"\n6\\instruction=Read as a list, then joined.\n"
                       "x\\name=Unnumbered\nx\\instruction=Ignored.\n"
                       "size=1000000000\n";
    // Adds ten valid entries, 7 to 16. With entry 1 that makes eleven good ones, three more than
    // the limit of eight.
    for (int i = 7; i < 17; ++i)
        lines += QByteArray::number(i) + "\\name=Tone " + QByteArray::number(i) + "\n" +
                 QByteArray::number(i) + "\\instruction=Fine.\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines);
    }
    std::vector<QString> warnings;
    // A Qt message handler is a plain function pointer, so the lambda can't capture the local
    // vector. It reaches the vector through this static pointer, which needs no capture.
    static std::vector<QString>* sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            sink->push_back(message);
        });
    const std::vector<Tone> tones = settings.customTones();
    // The earlier handler has to be back before the vector goes out of scope, or a later message
    // would be appended to a destroyed object.
    qInstallMessageHandler(previous);

    std::vector<QString> names;
    for (const Tone& tone : tones)
        names.push_back(tone.name());
    // Rejected entries don't use up the limit: entry 1 and entries 7 to 13 make eight, although 13
    // is far beyond the eighth number.
    EXPECT_EQ(names, (std::vector<QString>{"Good", "Tone 7", "Tone 8", "Tone 9", "Tone 10",
                                           "Tone 11", "Tone 12", "Tone 13"}));
    // Five warnings come from entries 2 to 6 and three from 14 to 16, which are over the limit.
    // The unnumbered entry x gives none. The check is an ASSERT because the lines below index into
    // the vector.
    ASSERT_EQ(warnings.size(), 8u);
    EXPECT_EQ(warnings[0],
              "Custom tone 2 in the settings is ignored: a name is 1 to 24 characters");
    EXPECT_EQ(warnings[1],
              "Custom tone 3 in the settings is ignored: it needs a name and an instruction");
    EXPECT_TRUE(warnings[2].contains("another tone has the name \"good\""));
    EXPECT_TRUE(warnings[3].contains("built-in"));
    EXPECT_EQ(warnings[4], "Custom tone 6 in the settings is ignored: a name is one line without "
                           "spaces at its ends");
    EXPECT_EQ(warnings[5],
              "Custom tone 14 in the settings is ignored: there may be 8 custom tones");
}

// Only a stored "false" hides the changes: anything else, written by hand, keeps the default.
TEST_F(SettingsTest, ShowsChangesUnlessStoredFalse) {
    settings.setShowChanges(false);
    // The stored form is the word itself, which is also the one spelling that the getter takes as
    // false.
    EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("showChanges"), QVariant("false"));
    EXPECT_FALSE(Settings(path).showChanges());
    settings.setShowChanges(true);
    EXPECT_TRUE(settings.showChanges());
    // The list holds C strings, and each is converted to a QByteArray for its turn of the loop.
    // "False" shows that case matters, and the quoted pair stands for a stored empty string.
    for (const QByteArray stored : {"0", "no", "False", "\"\""}) {
        write("showChanges=" + stored);
        EXPECT_TRUE(settings.showChanges()) << stored.constData();
    }
}

TEST_F(SettingsTest, ReadsEngineChoiceAndToneByExactRawValue) {
    using Choice = Settings::EngineChoice;
    // One stored text goes into both keys, so each row checks two parsers at once, and a value
    // known to one of them must still give the default in the other.
    struct Case {
        QByteArray stored;
        Choice choice;
        Tone tone;
    };
    // Raw values match by exact spelling and case. For example, "concise" sets the tone but leaves
    // the engine automatic, while "Ollama" and "openAI" come close to real values and still give
    // both defaults.
    const std::vector<Case> cases{
        {"auto", Choice::automatic, Tone::fixGrammar},
        {"appleOnDevice", Choice::appleOnDevice, Tone::fixGrammar},
        {"ollama", Choice::ollama, Tone::fixGrammar},
        {"openAICompatible", Choice::openAICompatible, Tone::fixGrammar},
        {"openAI", Choice::automatic, Tone::fixGrammar},
        {"concise", Choice::automatic, Tone::concise},
        {"friendly", Choice::automatic, Tone::friendly},
        {"Ollama", Choice::automatic, Tone::fixGrammar},
        {"Professional", Choice::automatic, Tone::fixGrammar},
        {"banana", Choice::automatic, Tone::fixGrammar},
        {"\"\"", Choice::automatic, Tone::fixGrammar},
        {"ollama, concise", Choice::automatic, Tone::fixGrammar}, // a list, not a string
        {"@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)", Choice::automatic,
         Tone::fixGrammar}, // the integer 5
    };
    for (const Case& c : cases) {
        write("engineChoice=" + c.stored + "\ndefaultTone=" + c.stored);
        EXPECT_EQ(settings.engineChoice(), c.choice) << c.stored.constData();
        EXPECT_EQ(settings.defaultTone(), c.tone) << c.stored.constData();
    }
}

TEST_F(SettingsTest, WritesEngineChoiceAndToneAsTheirRawValues) {
    settings.setEngineChoice(Settings::EngineChoice::automatic);
    settings.setDefaultTone(Tone::professional);
    // Opened after both setters have returned, with no explicit sync in between, so a setter has
    // to make its value visible to other readers by itself.
    QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(file.value("engineChoice"), QVariant("auto"));
    EXPECT_EQ(file.value("defaultTone"), QVariant("professional"));

    settings.setEngineChoice(Settings::EngineChoice::appleOnDevice);
    EXPECT_EQ(Settings(path).engineChoice(), Settings::EngineChoice::appleOnDevice);
}

TEST_F(SettingsTest, StoresEachServersAddressAndModelUnderItsOwnKey) {
    settings.setOllamaBaseURL("http://10.0.0.2:11434");
    settings.setOllamaModel("mistral:7b");
    settings.setOpenAIBaseURL("https://api.example.com");
    settings.setOpenAIModel("qwen2.5-7b");
    // Each value is checked under its own key after all four were set, so a setter that used
    // another one's key would show up here.
    QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(file.value("ollamaBaseURL"), QVariant("http://10.0.0.2:11434"));
    EXPECT_EQ(file.value("ollamaModel"), QVariant("mistral:7b"));
    EXPECT_EQ(file.value("openAIBaseURL"), QVariant("https://api.example.com"));
    EXPECT_EQ(file.value("openAIModel"), QVariant("qwen2.5-7b"));

    write("openAIBaseURL=\nopenAIModel=");
    EXPECT_EQ(settings.openAIBaseURL(), "");
    EXPECT_EQ(settings.openAIModel(), "");
}

TEST_F(SettingsTest, TakesStoredOllamaStringsUnchangedEvenWhenEmpty) {
    write("ollamaBaseURL=\nollamaModel=");
    EXPECT_EQ(settings.ollamaBaseURL(), "");
    EXPECT_EQ(settings.ollamaModel(), "");

    // The address comes back with its path and trailing slash, as the store does no tidying of
    // what was written.
    write("ollamaBaseURL=http://10.0.0.2:8080/proxy/\nollamaModel=qwen2.5:7b");
    EXPECT_EQ(settings.ollamaBaseURL(), "http://10.0.0.2:8080/proxy/");
    EXPECT_EQ(settings.ollamaModel(), "qwen2.5:7b");

    // Neither value is a string to QSettings: an unquoted comma makes a list, and @Invalid()
    // stands for a variant without a value. Both count as absent, so the defaults apply, unlike
    // for the empty strings above.
    write("ollamaBaseURL=a, b\nollamaModel=@Invalid()");
    EXPECT_EQ(settings.ollamaBaseURL(), "http://127.0.0.1:11434");
    EXPECT_EQ(settings.ollamaModel(), "llama3.2");
}

TEST_F(SettingsTest, ReadsStoredShortcutIntegers) {
    struct Case {
        const char* what;
        QByteArray stored;
        KeyboardShortcut expected;
    };
    // The key code decides whether a pair counts as stored at all. If it is missing, out of range
    // or not whole, the entire default applies, even beside valid modifiers. If it is usable,
    // missing or out-of-range modifiers become 0 and are not taken from the default. Plain text
    // such as "x" reads as 0 and so does count as stored. The range is 32 unsigned bits:
    // 4294967295 is accepted and 4294967296 is not. Exponents work too, as 4.096e3 is 4096, or
    // 0x1000.
    const std::vector<Case> cases{
        {"both stored", "polishSelectionKeyCode=49\npolishSelectionModifiers=4096", {49, 0x1000}},
        {"key code alone: no modifiers", "polishSelectionKeyCode=12", {12, 0}},
        {"modifiers alone are ignored", "polishSelectionModifiers=4096", {35, 0x0900}},
        {"non-numeric values read as 0",
         "polishSelectionKeyCode=x\npolishSelectionModifiers=y",
         {0, 0}},
        {"largest values",
         "polishSelectionKeyCode=4294967295\npolishSelectionModifiers=4294967295",
         {4294967295u, 4294967295u}},
        {"key code too large: as if absent",
         "polishSelectionKeyCode=4294967296\npolishSelectionModifiers=256",
         {35, 0x0900}},
        {"negative key code: as if absent", "polishSelectionKeyCode=-1", {35, 0x0900}},
        {"huge key code: as if absent",
         "polishSelectionKeyCode=99999999999999999999",
         {35, 0x0900}},
        {"whole numbers written with a fraction part",
         "polishSelectionKeyCode=12.0\npolishSelectionModifiers=4.096e3",
         {12, 0x1000}},
        {"fraction key code: as if absent", "polishSelectionKeyCode=12.5", {35, 0x0900}},
        {"not a number: as if absent", "polishSelectionKeyCode=nan", {35, 0x0900}},
        {"modifiers out of range: no modifiers",
         "polishSelectionKeyCode=12\npolishSelectionModifiers=-256",
         {12, 0}},
    };
    for (const Case& c : cases) {
        write(c.stored);
        EXPECT_EQ(settings.selectionShortcut(), c.expected) << c.what;
        // The rows hold keys for the selection shortcut only, so the instant one must stay at its
        // default whatever they contain.
        EXPECT_EQ(settings.instantShortcut(), Settings::defaultInstantShortcut) << c.what;
    }
}

TEST_F(SettingsTest, SeesAValueWrittenByAnotherProcessAtTheNextRead) {
    write("engineChoice=ollama");
    EXPECT_EQ(settings.engineChoice(), Settings::EngineChoice::ollama);
    // The store object is the same as before, so a value kept from the first read would fail here.
    // The instant key code comes without modifiers, which therefore read as 0.
    write("engineChoice=appleOnDevice\npolishInstantKeyCode=49");
    EXPECT_EQ(settings.engineChoice(), Settings::EngineChoice::appleOnDevice);
    EXPECT_EQ(settings.instantShortcut(), (KeyboardShortcut{49, 0}));
}

// Qt would decode these as serialized values; the first one made it allocate 2.4 GB. Such a file
// reads as the defaults and is left as it is.
TEST_F(SettingsTest, AFileHoldingAnEncodedQtValueReadsAsTheDefaultsAndIsNotWritten) {
    // The second text writes the @ as the escape \x40, so a search of the raw file for "@Variant"
    // alone would miss it. Both texts also hold a valid key code, 49, to show that one such value
    // rules out the whole file and not just its own key.
    for (const QByteArray& hazard :
         {QByteArray("engineChoice=@Variant(\\0\\0\\0\\N10__cxxabiv120__si_class_type_inx7f)\n"
                     "polishSelectionKeyCode=49"),
          QByteArray("engineChoice=\\x40Variant(\\0\\0\\0\\n\\0\\0\\0\\f\\0o\\0l\\0l)\n"
                     "polishSelectionKeyCode=49")}) {
        write(hazard);
        // The bytes are taken before any call to the store, and the lambda's QFile is closed again
        // when it returns.
        const QByteArray before = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        EXPECT_EQ(settings.engineChoice(), Settings::EngineChoice::automatic);
        EXPECT_EQ(settings.selectionShortcut(), (KeyboardShortcut{35, 0x0900}));
        // The setter has to give up silently here: saving would rewrite the file, and the
        // comparison below is byte for byte.
        settings.setDefaultTone(Tone::concise);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }
}

TEST_F(SettingsTest, EachShortcutWritePostsOnceAfterBothIntegersAreStored) {
    QObject observer;
    std::vector<KeyboardShortcut> seen;
    // Each post adds two entries, the selection shortcut and then the instant one, so the size of
    // seen is twice the number of posts. The callback reads through a new store, so it sees what
    // is stored at that moment. A post sent between the two integers, with only the key code
    // written, would show {49, 0}.
    NotificationCenter::defaultCenter().addObserver(Settings::shortcutsChanged, &observer, [&] {
        seen.push_back(Settings(path).selectionShortcut());
        seen.push_back(Settings(path).instantShortcut());
    });

    settings.setSelectionShortcut({49, 0x1100});
    // The size is checked right after the setter, with no event loop run, so the post has to be
    // delivered before the setter returns.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (KeyboardShortcut{49, 0x1100}));

    settings.setSelectionShortcut(Settings::defaultSelectionShortcut);
    settings.setInstantShortcut({12, 0x0200});
    // Three writes so far make six entries, and the third post filled indexes 4 and 5. Storing a
    // value equal to the default posts like any other write.
    ASSERT_EQ(seen.size(), 6u) << "one notification per write";
    EXPECT_EQ(seen[4], Settings::defaultSelectionShortcut);
    EXPECT_EQ(seen[5], (KeyboardShortcut{12, 0x0200}));

    // The undo shortcut posts the same notification, which brings the count to four posts and
    // eight entries.
    settings.setUndoShortcut({7, 0x0100});
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(Settings(path).undoShortcut(), (KeyboardShortcut{7, 0x0100}));
    const QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(file.value("undoPolishKeyCode").toInt(), 7);
    EXPECT_EQ(file.value("undoPolishModifiers").toInt(), 0x0100);

    settings.setEngineChoice(Settings::EngineChoice::ollama);
    settings.setDefaultTone(Tone::concise);
    EXPECT_EQ(seen.size(), 8u) << "other settings post nothing";
}

} // namespace
