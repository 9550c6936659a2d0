// The tray menu offscreen, opened as the desktop opens it, over a coordinator with scripted
// engines: its items as the settings say at that moment, what each item does, and the icon's two
// looks.

#include "Shell/MenuBarController.h"

#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedAlerts.h"
#include "Platform/Simulated/SimulatedApplication.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedElement.h"
#include "Platform/Simulated/SimulatedLanguageModel.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Settings/EngineSettingsWindowController.h"
#include "Settings/PreferencesWindowController.h"
#include "Settings/Settings.h"
#include "Settings/TonesWindowController.h"
#include "Text/AppFocusTracker.h"
#include "Workflow/PolishCoordinator.h"
#include "support/ScriptedEngine.h"

#include <gtest/gtest.h>

#include <QActionGroup>

#include <QAction>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <vector>

namespace {

using Reason = LanguageModel::UnavailableReason;

// What the user sees of one item: its title (empty for a separator) and its check mark.
struct Item {
    QString title;
    // The default lets the expected lists below leave the mark out for unchecked items.
    bool checked = false;

    bool operator==(const Item&) const = default;
};

// GoogleTest finds this function by its name and argument type and uses it to print the items of a
// failed comparison.
void PrintTo(const Item& item, std::ostream* out) {
    *out << '"' << item.title.toStdString() << '"' << (item.checked ? " (checked)" : "");
}

// An item's title as the menu draws it: "&&" is a literal "&", a lone "&" marks the access key.
QString shownTitle(const QAction& action) {
    QString shown;
    const QString text = action.text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the "&" and takes the character after it as it is: "Q&&A" becomes "Q&A" and
        // "&Quit" becomes "Quit". An "&" at the very end has nothing after it and is kept.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// Whether an item is enabled is not part of the result; tests that care about it ask the action
// itself.
std::vector<Item> itemsOf(const QMenu& menu) {
    std::vector<Item> items;
    for (const QAction* action : menu.actions())
        items.push_back(
            {action->isSeparator() ? QString() : shownTitle(*action), action->isChecked()});
    return items;
}

// An item with a single representation, the UTF-8 bytes under the plain text type.
PasteboardItem plainText(const QString& text) {
    return {{{QString::fromLatin1(Pasteboard::plainTextType), text.toUtf8()}}};
}

const Alert clipboardEmpty{"Clipboard is empty",
                           "Copy some text first, then choose Polish Clipboard Text.",
                           AlertStyle::warning,
                           {}};

class MenuBarControllerTest : public testing::Test {
protected:
    // Built from top to bottom, so the desktop is there first. The controller takes the
    // coordinator and is declared after it, so it is also destroyed before it.
    SimulatedDesktop desktop;
    QTemporaryDir folder;
    QString path = folder.filePath("Quillet.conf");
    Settings settings{path};
    AppFocusTracker tracker;
    std::shared_ptr<ScriptedEngineProvider> provider = std::make_shared<ScriptedEngineProvider>();
    PolishCoordinator coordinator{settings, tracker, provider};
    MenuBarController controller{coordinator, settings};

    // Opens and closes the menu, which rebuilds it.
    QMenu& open() {
        QMenu& menu = controller.menu();
        // popup() returns at once, where exec() would wait for the user. As an opening rebuilds
        // the items, look them up again after calling this and do not keep actions from an earlier
        // opening.
        menu.popup(QPoint(0, 0));
        menu.hide();
        return menu;
    }

    static QAction* item(const QMenu& menu, const QString& title) {
        // Compares the titles as drawn, so that callers can write "Q&A" without the doubled "&". A
        // missing item ends the test with an exception, because callers use the result without
        // checking it for null.
        for (QAction* action : menu.actions())
            if (shownTitle(*action) == title)
                return action;
        ADD_FAILURE() << "no item " << title.toStdString();
        throw std::runtime_error("no such item");
    }

    // Opens the whole menu anew, so two calls in a row show what was stored between them. The
    // title has to be that of an item with a submenu, since the pointer is followed unchecked.
    QMenu& submenu(const QString& title) { return *item(open(), title)->menu(); }

    // Chooses an item of a fresh opening, as a click does, and lets its action run.
    void choose(const QString& title) {
        item(open(), title)->trigger();
        // Without this, an action that merely queues its work would not have done it when the test
        // looks.
        desktop.mainQueue().runUntilIdle();
    }

    QString stored(const QString& key) const {
        // Reads the raw value under its key and not through the Settings object, which puts a
        // default in place of a missing or unknown value.
        return QSettings(path, QSettings::IniFormat).value(key).toString();
    }

    std::vector<Alert> alerts() { return desktop.alerts().shownAlerts(); }
};

TEST_F(MenuBarControllerTest, WithNothingStoredListsItsItemsAndChecksTheDefaults) {
    EXPECT_EQ(itemsOf(open()), (std::vector<Item>{{"Polish Clipboard Text"},
                                                  {"Polish Selected Text (Ctrl+Alt+P)"},
                                                  {"Polish & Replace Now (Ctrl+Alt+Shift+P)"},
                                                  {"Undo Last Polish (Ctrl+Alt+Z)"},
                                                  {""},
                                                  {"Engine"},
                                                  {"Default Tone"},
                                                  {"Tones…"},
                                                  {"Shortcuts…"},
                                                  {"Engine Settings…"},
                                                  {""},
                                                  {"On-Device Model Status…"},
                                                  {"Accessibility Settings…"},
                                                  {"Check for Updates…"},
                                                  {""},
                                                  {"Quit Quillet"}}));
    EXPECT_EQ(itemsOf(submenu("Engine")), (std::vector<Item>{{"Automatic", true},
                                                             {"Apple On-Device"},
                                                             {"Ollama (local)"},
                                                             {"OpenAI-compatible server"},
                                                             {""},
                                                             {"Model"}}));
    EXPECT_EQ(
        itemsOf(submenu("Default Tone")),
        (std::vector<Item>{{"Fix Grammar", true}, {"Professional"}, {"Friendly"}, {"Concise"}}));

    std::vector<QString> represented;
    for (const char* title : {"Engine", "Default Tone"}) {
        // Starts afresh for each submenu: the first choice sets the group and the later ones have
        // to match it. Exclusive groups are what keeps one choice checked at a time.
        const QActionGroup* group = nullptr;
        for (const QAction* choice : submenu(title).actions()) {
            // The Engine submenu also holds its server's models, which are no engine.
            if (!choice->isCheckable())
                continue;
            // The data of an action is the raw value that gets stored when it is chosen; the title
            // is just for display.
            represented.push_back(choice->data().toString());
            // One of many: drawn as such, and one group per submenu.
            ASSERT_NE(choice->actionGroup(), nullptr) << title;
            EXPECT_TRUE(choice->actionGroup()->isExclusive());
            if (!group)
                group = choice->actionGroup();
            EXPECT_EQ(choice->actionGroup(), group);
        }
    }
    EXPECT_EQ(represented,
              (std::vector<QString>{"auto", "appleOnDevice", "ollama", "openAICompatible",
                                    "fixGrammar", "professional", "friendly", "concise"}));
}

TEST_F(MenuBarControllerTest, AChoiceIsStoredAsItsRawValueAndCheckedAtTheNextOpening) {
    item(submenu("Engine"), "Ollama (local)")->trigger();
    EXPECT_EQ(stored("engineChoice"), "ollama");
    // submenu() opens the menu again, so the check mark seen here comes from the stored value and
    // not from the click on the old action.
    EXPECT_EQ(itemsOf(submenu("Engine")), (std::vector<Item>{{"Automatic"},
                                                             {"Apple On-Device"},
                                                             {"Ollama (local)", true},
                                                             {"OpenAI-compatible server"},
                                                             {""},
                                                             {"Model"}}));

    item(submenu("Default Tone"), "Concise")->trigger();
    EXPECT_EQ(stored("defaultTone"), "concise");
    EXPECT_EQ(
        itemsOf(submenu("Default Tone")),
        (std::vector<Item>{{"Fix Grammar"}, {"Professional"}, {"Friendly"}, {"Concise", true}}));
}

TEST_F(MenuBarControllerTest, ValuesStoredBehindItsBackShowAtTheNextOpening) {
    // The titles below show how modifiers are worded: cmdKey gives Ctrl+Space, while controlKey
    // with shiftKey gives Shift+Super+P.
    settings.setSelectionShortcut({49, KeyboardShortcut::cmdKey});
    settings.setInstantShortcut({35, KeyboardShortcut::controlKey | KeyboardShortcut::shiftKey});
    // Written past the Settings object. The temporary QSettings saves its value when it is
    // destroyed at the end of the statement, before the menu is opened.
    QSettings(path, QSettings::IniFormat).setValue("defaultTone", "friendly");
    QSettings(path, QSettings::IniFormat).setValue("engineChoice", "Ollama"); // not a raw value

    const std::vector<Item> items = itemsOf(open());
    EXPECT_EQ(items[1].title, "Polish Selected Text (Ctrl+Space)");
    EXPECT_EQ(items[2].title, "Polish & Replace Now (Shift+Super+P)");
    EXPECT_TRUE(item(submenu("Default Tone"), "Friendly")->isChecked());
    // The stored "Ollama" differs from the raw value "ollama" in its capital letter. That makes it
    // unknown, and the choice falls back to Automatic.
    EXPECT_TRUE(item(submenu("Engine"), "Automatic")->isChecked());
}

// The user's own tones follow the built-in ones in the Default Tone submenu; choosing one stores
// its name, and a name with "&" in it is shown as it is.
TEST_F(MenuBarControllerTest, ListsTheCustomTonesAfterTheBuiltInOnes) {
    // The second name has an "&", which the menu has to double in its text: shown singly it would
    // vanish as an access key, and stored doubled it would match no tone.
    settings.setCustomTones({Tone::custom("Bulleted List", "Make it a bulleted list."),
                             Tone::custom("Q&A", "Turn it into questions and answers.")});
    item(submenu("Default Tone"), "Q&A")->trigger();
    EXPECT_EQ(stored("defaultTone"), "Q&A");
    EXPECT_EQ(itemsOf(submenu("Default Tone")), (std::vector<Item>{{"Fix Grammar"},
                                                                   {"Professional"},
                                                                   {"Friendly"},
                                                                   {"Concise"},
                                                                   {"Bulleted List"},
                                                                   {"Q&A", true}}));
    // Only the name is stored under the key; the instruction is found again by looking the name up
    // among the custom tones.
    EXPECT_EQ(settings.defaultTone(), Tone::custom("Q&A", "Turn it into questions and answers."));

    // A tone deleted since is no default any more.
    settings.setCustomTones({});
    EXPECT_EQ(settings.defaultTone(), Tone::fixGrammar);
    EXPECT_TRUE(item(submenu("Default Tone"), "Fix Grammar")->isChecked());
}

TEST_F(MenuBarControllerTest, UndoLastPolishIsDisabledWithNothingToUndo) {
    EXPECT_FALSE(item(open(), "Undo Last Polish (Ctrl+Alt+Z)")->isEnabled());
    settings.setUndoShortcut({6, KeyboardShortcut::controlKey});
    // The lookup by title is itself a check: item() fails the test if the menu still shows the old
    // shortcut.
    EXPECT_NE(item(open(), "Undo Last Polish (Super+Z)"), nullptr);
}

TEST_F(MenuBarControllerTest, AnUnknownRepresentedObjectStoresNothing) {
    QAction* ollama = item(submenu("Engine"), "Ollama (local)");
    // Swaps the action's data for something that is no raw value, then triggers it as a click
    // would.
    ollama->setData(QStringLiteral("Ollama"));
    ollama->trigger();
    // Looks for the key itself, since the Settings object would answer with a default whether or
    // not something had been stored.
    EXPECT_FALSE(QSettings(path, QSettings::IniFormat).contains("engineChoice"));
}

// The Model submenu of a fresh opening, and the answer its list still waits for.
struct ModelMenu {
    QMenu* menu;
    // Calling this plays the server's reply, at the moment the test picks: a list of model names
    // and an error, which is null when the server answered.
    std::function<void(ModelServer::Listing)> answer;
};

class ModelSubmenu : public MenuBarControllerTest {
protected:
    ModelMenu openModels() {
        // Opening the main menu is enough to ask for the models; the Model submenu does not have
        // to be shown for it.
        QMenu* models = item(submenu("Engine"), "Model")->menu();
        EXPECT_FALSE(provider->listings->empty());
        // The last listing belongs to the opening just made. If none was asked for, the answer is
        // left empty, because back() on an empty list is undefined.
        return {models, provider->listings->empty() ? nullptr : provider->listings->back()};
    }
};

TEST_F(ModelSubmenu, ListsTheServersModelsOnceTheyComeWithTheStoredOneChecked) {
    settings.setEngineChoice(Settings::EngineChoice::ollama);
    settings.setOllamaModel("qwen2.5:7b");
    ModelMenu models = openModels();
    EXPECT_EQ(itemsOf(*models.menu), std::vector<Item>{{"Loading…"}});
    EXPECT_FALSE(models.menu->actions().front()->isEnabled());

    // Fills the menu that is already there: the same pointer is read before and after, with no new
    // opening between.
    models.answer({{"llama3.2:latest", "qwen2.5:7b", "R&D"}, nullptr});
    EXPECT_EQ(itemsOf(*models.menu),
              (std::vector<Item>{{"llama3.2:latest"}, {"qwen2.5:7b", true}, {"R&D"}}));
    item(*models.menu, "R&D")->trigger();
    EXPECT_EQ(stored("ollamaModel"), "R&D");
    // The models of the two servers are stored under keys of their own, so choosing one for Ollama
    // must not touch the other.
    EXPECT_FALSE(QSettings(path, QSettings::IniFormat).contains("openAIModel"));
}

TEST_F(ModelSubmenu, ForTheOpenAICompatibleServerChecksItsFirstModelUntilOneIsChosen) {
    settings.setEngineChoice(Settings::EngineChoice::openAICompatible);
    ModelMenu models = openModels();
    // No model is stored for this server yet, so the first of the list, "first", gets the check
    // mark.
    models.answer({{"first", "second"}, nullptr});
    EXPECT_EQ(itemsOf(*models.menu), (std::vector<Item>{{"first", true}, {"second"}}));
    item(*models.menu, "second")->trigger();
    EXPECT_EQ(stored("openAIModel"), "second");
    // Still the default, although a model was just chosen: the choice went to the other server's
    // key.
    EXPECT_EQ(settings.ollamaModel(), "llama3.2");
}

TEST_F(ModelSubmenu, ShowsTheEnginesErrorGreyedWhenTheServerDoesNotAnswer) {
    settings.setEngineChoice(Settings::EngineChoice::ollama);
    // Two ways to end up without models. An error is shown in its own words; an empty list without
    // an error gets a sentence of the menu's.
    for (const auto& [listing, text] : std::vector<std::pair<ModelServer::Listing, QString>>{
             {{{}, EngineError::unavailable("No response from Ollama. Is it running?")},
              "No response from Ollama. Is it running?"},
             {{{}, nullptr}, "The server lists no models."}}) {
        ModelMenu models = openModels();
        models.answer(listing);
        EXPECT_EQ(itemsOf(*models.menu), std::vector<Item>{{text}});
        EXPECT_FALSE(models.menu->actions().front()->isEnabled());
    }
}

TEST_F(ModelSubmenu, ALateListForAMenuBuiltAgainOrAnotherEngineChangesNothing) {
    settings.setEngineChoice(Settings::EngineChoice::ollama);
    // Keeps the answer and drops the menu of this opening, which the next line replaces.
    const auto late = openModels().answer;
    ModelMenu current = openModels();
    // The reply to the first opening comes after the second: it must not fill the new menu, which
    // still waits for its own list.
    late({{"stale"}, nullptr});
    EXPECT_EQ(itemsOf(*current.menu), std::vector<Item>{{"Loading…"}});

    // This time the menu is the current one, but the engine has changed since the question was
    // asked. Showing the reply would list Ollama's models under the other server.
    settings.setEngineChoice(Settings::EngineChoice::openAICompatible);
    current.answer({{"ollama's"}, nullptr});
    EXPECT_EQ(itemsOf(*current.menu), std::vector<Item>{{"Loading…"}});
}

TEST_F(ModelSubmenu, IsGreyedForTheOnDeviceModel) {
    provider->servesModels = false;
    QAction* model = item(submenu("Engine"), "Model");
    EXPECT_FALSE(model->isEnabled());
    // A greyed item is not enough: no list may be asked for either when the engine has no server.
    EXPECT_TRUE(provider->listings->empty());
}

struct ClipboardCase {
    const char* name;
    std::vector<PasteboardItem> contents;
    // Whether the "Clipboard is empty" alert is expected.
    bool alerts;
};

class PolishClipboard : public MenuBarControllerTest,
                        public testing::WithParamInterface<ClipboardCase> {};

TEST_P(PolishClipboard, PolishesTextAndSaysWhenThereIsNone) {
    // Set before the item is chosen, since its action reads the clipboard. None of the cases may
    // reach the engine; they differ just in whether an alert tells the user why.
    desktop.pasteboard().setItems(GetParam().contents);
    choose("Polish Clipboard Text");
    EXPECT_EQ(alerts(),
              GetParam().alerts ? std::vector<Alert>{clipboardEmpty} : std::vector<Alert>{});
    EXPECT_TRUE(provider->requests->empty()) << "nothing to polish";
}

// Has no plain text representation, so the clipboard counts as empty although something is on it.
const PasteboardItem image{{{"public.png", QByteArrayLiteral("\x89PNG")}}};

// Spaces alone count as text and are dropped silently, whereas a text of no characters counts as
// an empty clipboard and brings the alert. The last argument names each case in the test output,
// where GoogleTest accepts letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PolishClipboard,
                         testing::Values(ClipboardCase{"SpacesOnly", {plainText("  \n\t ")}, false},
                                         ClipboardCase{"Empty", {}, true},
                                         ClipboardCase{"EmptyText", {plainText("")}, true},
                                         ClipboardCase{"ImageOnly", {image}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuBarControllerTest, PolishClipboardOpensThePreviewWithTheClipboardsText) {
    settings.setEngineChoice(Settings::EngineChoice::ollama);
    desktop.pasteboard().setItems({plainText("\n i has a apple. \n")});
    choose("Polish Clipboard Text");
    // Waits until the engine is asked, and ends the test here if it is not, as the next line reads
    // the first request.
    ASSERT_TRUE(desktop.mainQueue().runUntil([&] { return !provider->requests->empty(); }));
    // The spaces and line breaks around the text are gone; the clipboard held "\n i has a apple.
    // \n".
    EXPECT_EQ(provider->requests->front()->text, "i has a apple.");
    ASSERT_NE(coordinator.previewPanel(), nullptr);
    EXPECT_TRUE(alerts().empty());
}

struct ModelStatusCase {
    const char* name;
    // No value stands for a model that is available.
    std::optional<Reason> reason;
    Alert alert;
    bool opensSettings; // when the first button is chosen
};

class ModelStatus : public MenuBarControllerTest,
                    public testing::WithParamInterface<ModelStatusCase> {};

TEST_P(ModelStatus, DescribesTheOnDeviceModelWhateverTheEngine) {
    // Another engine than the one reported on, to show that the item describes the on-device model
    // regardless of the choice.
    settings.setEngineChoice(Settings::EngineChoice::ollama);
    desktop.languageModel().setUnavailable(GetParam().reason);
    // The answer has to be in place beforehand, because the alert is shown and answered within
    // choose().
    desktop.alerts().answerNext(Alerts::firstButton);
    choose("On-Device Model Status…");
    EXPECT_EQ(alerts(), std::vector<Alert>{GetParam().alert});
    EXPECT_EQ(desktop.workspace().openAttempts().size(), GetParam().opensSettings ? 1 : 0);

    // The second button closes the dialog and opens nothing.
    if (GetParam().alert.buttons.size() == 2) {
        desktop.alerts().answerNext(Alerts::secondButton);
        choose("On-Device Model Status…");
        // The attempts add up over the whole test: the one made by the first button is still
        // counted, and the second button must not add another.
        EXPECT_EQ(desktop.workspace().openAttempts().size(), 1);
    }
}

// In these cases an alert with two buttons is one whose first button opens the settings. The
// second half of the test relies on that, as it expects one earlier attempt for such an alert.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelStatus,
    testing::Values(
        ModelStatusCase{"Available",
                        std::nullopt,
                        {"Apple On-Device Model",
                         "Available — ready to polish on-device.",
                         AlertStyle::warning,
                         {}},
                        false},
        ModelStatusCase{
            "NotEnabled",
            Reason::appleIntelligenceNotEnabled,
            {"Turn on Apple Intelligence",
             "Quillet rewrites your text on-device using Apple Intelligence, but it's currently "
             "turned off.\n\nTurn it on in your desktop's settings, then try again.\n\nPrefer "
             "not to use it? You can switch the engine to a local Ollama model from the tray "
             "icon.",
             AlertStyle::informational,
             {"Open Settings", "Close"}},
            true},
        ModelStatusCase{
            "ModelNotReady",
            Reason::modelNotReady,
            {"Apple Intelligence is getting ready",
             "Apple Intelligence is on, but it's still downloading or preparing its on-device "
             "model. This can take a few minutes after you first enable it or update your "
             "system.\n\nWait a little and try again. You can check progress in your desktop's "
             "settings.",
             AlertStyle::informational,
             {"Open Settings", "Close"}},
            true},
        ModelStatusCase{
            "NotEligible",
            Reason::deviceNotEligible,
            {"Apple Intelligence isn't available on this computer",
             "This computer doesn't support Apple Intelligence (it needs Apple silicon and a "
             "supported region and language).\n\nYou can still use Quillet with a local model: "
             "install Ollama from https://ollama.com, then set the engine to Ollama from the tray "
             "icon.",
             AlertStyle::informational,
             {"OK"}},
            false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuBarControllerTest, OpensTheSettingsWindowsAndTheAccessibilitySettings) {
    choose("Tones…");
    EXPECT_TRUE(TonesWindowController::shared().window().isVisible());
    // The windows come from shared() and not from the fixture, so they are closed here and not
    // left visible for what follows.
    TonesWindowController::shared().window().close();

    choose("Shortcuts…");
    EXPECT_TRUE(PreferencesWindowController::shared().window().isVisible());
    PreferencesWindowController::shared().window().close();
    choose("Engine Settings…");
    EXPECT_TRUE(EngineSettingsWindowController::shared().window().isVisible());
    EngineSettingsWindowController::shared().window().close();

    choose("Accessibility Settings…");
    // The exact list also shows that the three windows above opened nothing through the workspace.
    EXPECT_EQ(desktop.workspace().openAttempts(),
              QList{QUrl("x-apple.systempreferences:com.apple.preference.security?"
                         "Privacy_Accessibility")});
}

TEST_F(MenuBarControllerTest, CtrlQWhileTheMenuIsOpenQuits) {
    // Uses the menu directly, because open() would hide it again and the key press needs it
    // visible. The Quit item is looked up after popup(), which rebuilds the items.
    QMenu& menu = controller.menu();
    menu.popup(QPoint(0, 0));
    QAction* quit = item(menu, "Quit Quillet");
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    bool quitting = false;
    // Listens in addition to the menu's own handling, just to note that the key press reached the
    // action.
    QObject::connect(quit, &QAction::triggered, [&] { quitting = true; });
    QTest::keyClick(&menu, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(quitting);
    EXPECT_FALSE(menu.isVisible());
}

// Two instant runs from the menu, the second started while the first works: the wand stays busy
// until the second has replaced the selection.
TEST_F(MenuBarControllerTest, TheIconStaysBusyUntilTheLastOfTwoOverlappingRunsEnds) {
    // QIcon has no comparison of its own, so both icons are drawn at the same size and their
    // pixels compared.
    const auto looksLike = [&](const char* symbol) {
        const QSize size(22, 22);
        return controller.statusItem().icon().pixmap(size).toImage() ==
               QIcon(QStringLiteral(":/symbols/%1.svg").arg(symbol)).pixmap(size).toImage();
    };
    // The picture and the tool tip have to change together.
    const auto shows = [&](const char* symbol, const char* toolTip) {
        return looksLike(symbol) && controller.statusItem().toolTip() == toolTip;
    };
    settings.setEngineChoice(Settings::EngineChoice::ollama);
    auto editor = desktop.workspace().launch("com.example.Editor", "Editor");
    // The range covers the whole text: it starts at 0 and "i has a apple." has 14 characters.
    auto field = std::make_shared<SimulatedTextField>("i has a apple.", TextRange{0, 14});
    editor->focus(field);
    desktop.workspace().bringToFront(editor);
    EXPECT_TRUE(controller.statusItem().isVisible());
    EXPECT_TRUE(shows("wand.and.stars", "Quillet"));

    // Starts a run and waits until its request reaches the engine: index 0 needs one request,
    // index 1 needs two. It stops there and leaves the run unfinished, so that two runs can
    // overlap.
    const auto instantRun = [&](std::size_t index) -> ScriptedRequest& {
        item(open(), "Polish & Replace Now (Ctrl+Alt+Shift+P)")->trigger();
        EXPECT_TRUE(
            desktop.mainQueue().runUntil([&] { return provider->requests->size() > index; }));
        return *provider->requests->at(index);
    };
    ScriptedRequest& first = instantRun(0);
    EXPECT_TRUE(shows("wand.and.rays", "Quillet (working)"));
    ScriptedRequest& second = instantRun(1);
    // Lets the end of the first run be handled before the icon is looked at again.
    desktop.mainQueue().runUntilIdle();
    // Starting the second run ended the first. Its end must not reset the icon, as the second is
    // still at work.
    EXPECT_TRUE(first.terminated);
    EXPECT_TRUE(shows("wand.and.rays", "Quillet (working)")) << "the second run still works";

    second.producer.yield("I have an apple.");
    second.producer.finish();
    desktop.mainQueue().runUntilIdle();
    // The text of the second run alone is in the field; the first was ended before it delivered
    // one.
    EXPECT_EQ(field->value(), "I have an apple.");
    EXPECT_TRUE(shows("wand.and.stars", "Quillet"));
}

} // namespace
