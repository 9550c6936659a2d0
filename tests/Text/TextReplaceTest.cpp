/*
 * Drives the replacement of selected text with a rewrite on a simulated desktop, and checks the
 * log lines, the pasteboard, the pressed menu items and the posted keys it leaves behind. The
 * routes are tried in order: an Accessibility write into the field, then the application's own
 * paste menu item, then a synthesized Command-V. A paste lends the rewrite to the pasteboard and
 * gives the user's contents back later, so many tests advance the simulated main queue to see both
 * sides of that moment. Table-driven suites share one fixture, whose helpers build menus and
 * record their items. Where no route may be used, the tests expect a callback instead of a paste.
 */
#include "Text/TextReplace.h"

#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "Platform/Simulated/SimulatedSyntheticInput.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "support/LogCapture.h"
#include "support/PostedKeystrokes.h"
#include "support/RichClipboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>

namespace {

// The expected line carries category and severity as well as text, so a message logged at another
// level fails the comparison even when its words match.
LoggedLine infoLine(const QString& message) {
    return {QStringLiteral("replace"), QtInfoMsg, message};
}
LoggedLine errorLine(const QString& message) {
    return {QStringLiteral("replace"), QtCriticalMsg, message};
}

const QString polished = QStringLiteral("polished");
// Logged ahead of any paste, whatever kept the Accessibility write from working. A field that
// ignored the write logs its own line first, and this one second.
const QString fallback =
    QStringLiteral("AX set-value unavailable on focused field; using paste fallback");
// Fits just the fixture's editor in front with secure input off. Tests that change either one
// spell the line out themselves.
const QString pasteStart =
    QStringLiteral("Paste fallback. frontmost=com.example.Editor secureInput=false");
const QString menuPasted = QStringLiteral("Pasted via Edit>Paste menu action (AX)");
const QString noMenuPaste = QStringLiteral("Menu paste unavailable; trying synthesized Cmd+V");
const QString keystroke = QStringLiteral("Pasting via synthesized Cmd+V");
// The count belongs to the word above: "polished" has eight characters, so the two have to change
// together. TextReplaceField also compares against this constant to decide which outcome a case
// expects.
const QString replacedLine = QStringLiteral("Replaced via Accessibility set-value (8 chars)");
const QString unchanged =
    QStringLiteral("AX set-value returned success but field is unchanged; falling back to paste");

// Menu modifiers besides Command, as menu items report them.
constexpr qint64 shiftModifier = 1;
// The values are combined as bits: shift with option gives 1 | 2 = 3, and an item reporting that
// is not a plain Command item.
constexpr qint64 optionModifier = 2;

// Public, so that the cases of a table can build menus through it.
class TextReplaceTest : public ::testing::Test {
public:
    // Runs after the members are built, so the editor already exists. The pasteboard starts with
    // rich contents, so that a restore which brought back just plain text would be noticed.
    void SetUp() override {
        desktop.workspace().bringToFront(editor);
        RichClipboard::put(desktop.pasteboard());
    }

    // A menu bar item with its menu, ready for items.
    std::shared_ptr<SimulatedElement> menu() { return nested(editor->menuBar(), 2); }
    // Plain elements `levels` deep under `parent`; returns the deepest.
    static std::shared_ptr<SimulatedElement> nested(std::shared_ptr<SimulatedElement> parent,
                                                    int levels) {
        // With zero levels the parent itself comes back. An item added to the result sits one
        // level deeper than the number passed: menu() nests 2, so its items are on the third level
        // below the menu bar.
        for (int level = 0; level < levels; ++level)
            parent = parent->addChild(std::make_shared<SimulatedElement>());
        return parent;
    }
    // A menu item that pastes when pressed.
    std::shared_ptr<SimulatedElement> item(const std::shared_ptr<SimulatedElement>& parent,
                                           const QString& cmdChar, qint64 modifiers = 0,
                                           bool enabled = true) {
        // The paste action is taken from whatever `editor` points to at this moment. A test that
        // puts another application in front must reassign `editor` before it builds items, or
        // their presses would paste into the old one.
        auto created = parent->addChild(SimulatedElement::menuItem(cmdChar, modifiers, enabled));
        created->onAction(QStringLiteral("AXPress"), editor->pasteAction());
        // Keeps the item for pressedItems(), which looks through this list and not through the
        // menu tree. Items added to a menu bar directly are not seen by it.
        items.push_back(created);
        return created;
    }
    // A menu item called `title`, bound to no key, that pastes when pressed.
    std::shared_ptr<SimulatedElement> titled(const std::shared_ptr<SimulatedElement>& parent,
                                             const QString& title, bool enabled = true,
                                             QLatin1String role = menuItemRole) {
        // The empty command character keeps the item out of the search for a Command-V item, so it
        // can be found by title alone. Passing a role other than the default makes an element that
        // has the right title but is no menu item.
        auto created = item(parent, QString(), 0, enabled);
        created->answer("AXTitle", title);
        created->answer("AXRole", QString(role));
        return created;
    }
    // Returns the items in the order they were created, not the order they were pressed. Comparing
    // the result with a list of one therefore also proves that no other item was touched.
    std::vector<std::shared_ptr<SimulatedElement>> pressedItems() const {
        std::vector<std::shared_ptr<SimulatedElement>> pressed;
        for (const auto& candidate : items)
            if (!candidate->performedActions().isEmpty())
                pressed.push_back(candidate);
        return pressed;
    }
    // The clipboard holds `text` until the restore, then the user's clipboard again.
    void expectRestoredAt(double restoredAt) {
        // `restoredAt` is an absolute time on the simulated clock, so the time already spent is
        // subtracted. For 0.3 with the clock at 0, the queue moves to 0.299, where the rewrite
        // must still be there, and then to 0.301, where it must be gone. A restore that comes too
        // early fails as surely as one that comes too late.
        desktop.mainQueue().advance(restoredAt - desktop.mainQueue().now() - 0.001);
        EXPECT_EQ(desktop.pasteboard().string(), polished);
        desktop.mainQueue().advance(0.002);
        EXPECT_EQ(desktop.pasteboard().items(), RichClipboard::readable());
    }

    // Members are built from top to bottom and destroyed in reverse. The initializer of `editor`
    // calls into `desktop`, so `desktop` has to stay above it, and `replace` is gone before the
    // desktop it worked on.
    SimulatedDesktop desktop;
    LogCapture log;
    TextReplace replace;
    std::shared_ptr<SimulatedApplication> editor =
        desktop.workspace().launch(QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    std::vector<std::shared_ptr<SimulatedElement>> items;
};

// Accessibility set-value and its check that the field changed.
struct FieldCase {
    const char* name;
    QString value;
    TextRange selection;
    // Changes how the field behaves before it gets the focus; null leaves an ordinary field that
    // accepts the write.
    std::function<void(SimulatedTextField&)> script;
    QString firstLine; // what the replacement logs first
};
// GoogleTest finds this overload through the argument's type and prints the case's name on a
// failure, where it would otherwise dump the bytes of the struct. The other case types have one
// for the same reason.
void PrintTo(const FieldCase& c, std::ostream* out) {
    *out << c.name;
}

// WithParamInterface adds just the parameter. TestWithParam would bring a second ::testing::Test
// base next to the one that the fixture already has.
class TextReplaceField : public TextReplaceTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(TextReplaceField, TrustsOnlyAWriteThatShows) {
    const FieldCase& c = GetParam();
    auto field = std::make_shared<SimulatedTextField>(c.value, c.selection);
    if (c.script)
        c.script(*field);
    editor->focus(field);
    // Counting changes shows a paste even after the restore, when the contents look as they did
    // before.
    const qint64 changes = desktop.pasteboard().changeCount();

    replace.replace(polished);
    desktop.mainQueue().runUntilIdle();

    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().front(), infoLine(c.firstLine));
    // The first log line decides what the rest of the test expects: either the write was accepted
    // and nothing else happened, or the paste route ran.
    const bool replaced = c.firstLine == replacedLine;
    if (replaced) {
        EXPECT_EQ(log.lines().size(), 1u);
    }
    // Both comparisons check two directions at once. An accepted write must leave the pasteboard
    // and the keyboard alone; a rejected one must have used both, since these cases build no menu
    // and the paste ends in Command-V.
    EXPECT_EQ(desktop.pasteboard().changeCount() == changes, replaced);
    EXPECT_EQ(desktop.input().posted().empty(), replaced); // or the Command-V went out
}

// The selection {6, 5} in "hello world" is "world". In "a polished b", {2, 8} already is
// "polished", so a write that changes nothing cannot be told from one that worked and counts as
// done. The same ignored write over "world" is detected and leads to the paste.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextReplaceField,
    ::testing::Values(FieldCase{"Applies", "hello world", {6, 5}, nullptr, replacedLine},
                      FieldCase{"ReportsSuccessAndKeepsItsValue",
                                "hello world",
                                {6, 5},
                                [](auto& f) { f.setIgnoresWrites(true); },
                                unchanged},
                      FieldCase{"SelectionAlreadyThatText",
                                "a polished b",
                                {2, 8},
                                [](auto& f) { f.setIgnoresWrites(true); },
                                replacedLine},
                      FieldCase{
                          "ValueUnreadable",
                          "hello world",
                          {6, 5},
                          [](auto& f) {
                              f.setIgnoresWrites(true);
                              // Without a readable value there is nothing to compare, so the
                              // success that the write reported is accepted even though the field
                              // ignored it. Pasting as well could insert the text twice in a field
                              // that did take it.
                              f.answerWith("AXValue", {AccessibilityCode::noValue, std::nullopt});
                          },
                          replacedLine},
                      FieldCase{"NotSettable",
                                "hello world",
                                {6, 5},
                                [](auto& f) { f.setSettable("AXSelectedText", false); },
                                fallback},
                      FieldCase{"WriteFails",
                                "hello world",
                                {6, 5},
                                [](auto& f) {
                                    // The attribute is settable here and the write itself returns
                                    // an error. That gives the same first line as an attribute
                                    // that cannot be set, without the line about an unchanged
                                    // field.
                                    f.failWrites("AXSelectedText",
                                                 AccessibilityCode::cannotComplete);
                                },
                                fallback}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TextReplaceTest, CountsUserPerceivedCharactersInItsLog) {
    // The emoji and its skin tone take two units each, the space and "cafe" five, and the
    // combining accent one, which makes ten. Counted as seen, they are one emoji, one space and
    // four letters.
    editor->focus(std::make_shared<SimulatedTextField>("hello world", TextRange{6, 5}));
    // Six characters in ten UTF-16 units: an emoji with a skin tone and a decomposed é.
    replace.replace(QStringLiteral(u"\U0001F44D\U0001F3FD cafe\u0301"));
    EXPECT_EQ(log.lines().front(), infoLine("Replaced via Accessibility set-value (6 chars)"));
}

TEST_F(TextReplaceTest, NoFocusedElementFallsBackToPaste) {
    replace.replace(polished);
    EXPECT_EQ(log.lines().front(), infoLine(fallback));
}

TEST_F(TextReplaceTest, ALyingFieldFallsBackToTheMenuPasteAndGetsTheClipboardBack) {
    auto field = std::make_shared<SimulatedTextField>("hello world", TextRange{6, 5});
    // The field refuses Accessibility writes while still reporting success, yet a real paste goes
    // through, which is why its value ends as "hello polished".
    field->setIgnoresWrites(true);
    editor->focus(field);
    auto edit = menu();
    // A neighbour with another key comes first, so pressing whatever item is at hand would fail
    // the check below.
    item(edit, "c");
    auto paste = item(edit, "v");

    replace.replace(polished);

    // The whole log is compared before the queue is advanced, so these four lines must have been
    // written by the time replace returns.
    EXPECT_EQ(log.lines(), (std::vector{infoLine(unchanged), infoLine(fallback),
                                        infoLine(pasteStart), infoLine(menuPasted)}));
    EXPECT_EQ(pressedItems(), std::vector{paste});
    EXPECT_EQ(editor->pastes(), std::vector{polished});
    EXPECT_EQ(field->value(), QStringLiteral("hello polished"));
    EXPECT_TRUE(desktop.input().posted().empty());
    expectRestoredAt(0.3);
}

// Where the rewrite goes after a capture of "world" in "hello world", given what the application
// shows by then; a case without a result writes nothing at all.
struct TargetCase {
    const char* name;
    // Scripts the field captured from (or the one focused now) and returns what the capture read.
    std::function<CapturedSelection(TextReplaceTest&, const std::shared_ptr<SimulatedTextField>&)>
        script;
    // Also selects the expectations on the callback: a value means it stays silent, none means it
    // gets the rewrite exactly once.
    std::optional<QString> value; // the field's value after; none: refused, the field as it was
};
void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.name;
}

class TextReplaceTarget : public TextReplaceTest,
                          public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TextReplaceTarget, WritesOnlyWhereTheCapturedSelectionStillIs) {
    const TargetCase& c = GetParam();
    auto field = std::make_shared<SimulatedTextField>("hello world", TextRange{6, 5});
    editor->focus(field);
    // The script has to run before the two snapshots below, since it may type into the field or
    // move the focus. What a refusal must preserve is the state the script left, not "hello world"
    // as first built.
    const CapturedSelection captured = c.script(*this, field);
    const QString before = field->value();
    const auto clipboard = desktop.pasteboard().items();
    std::vector<QString> leftForTheUser;
    replace.onSelectionChanged = [&](const QString& text) { leftForTheUser.push_back(text); };

    replace.replace(polished, captured);
    desktop.mainQueue().runUntilIdle();

    EXPECT_EQ(field->value(), c.value.value_or(before));
    EXPECT_TRUE(desktop.input().posted().empty());
    // Holds for refused cases too. The log line speaks of text left on the clipboard, but the
    // replacement itself does not put it there; it hands the text to onSelectionChanged, and
    // filling the clipboard is up to the receiver.
    EXPECT_EQ(desktop.pasteboard().items(), clipboard);
    if (c.value) {
        EXPECT_TRUE(leftForTheUser.empty());
    } else {
        EXPECT_EQ(leftForTheUser, std::vector{polished});
        EXPECT_EQ(log.lines(),
                  std::vector{infoLine("The captured selection is gone; left text on clipboard")});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextReplaceTarget,
    ::testing::Values(
        // A grab of the keyboard left the window itself focused.
        TargetCase{"TheCapturedFieldThoughTheWindowHasTheFocus",
                   [](TextReplaceTest& t, const auto& field) {
                       t.editor->focus(std::make_shared<SimulatedElement>());
                       // Ties the captured field to the application in front. A captured field
                       // with a foreign process is passed over, as the case with process 999
                       // shows, and the focused element here is no text field to fall back on.
                       field->setProcessId(t.editor->processId());
                       return CapturedSelection{"world", field};
                   },
                   "hello polished"},
        TargetCase{"TheFocusedFieldWhenTheTextCameByCopy",
                   [](TextReplaceTest&, const auto&) {
                       // With no element captured, the focused field is used, provided that its
                       // selection still reads "world".
                       return CapturedSelection{"world", nullptr};
                   },
                   "hello polished"},
        TargetCase{
            "TheFocusedFieldWhenTheCapturedOneIsAnotherApplications",
            [](TextReplaceTest&, const auto&) {
                // The selection {0, 5} of this field is "world" as well, so the text alone would
                // match. The process id is what rules the field out and sends the rewrite to the
                // focused one.
                auto elsewhere = std::make_shared<SimulatedTextField>("world", TextRange{0, 5});
                elsewhere->setProcessId(999);
                return CapturedSelection{"world", elsewhere};
            },
            "hello polished"},
        TargetCase{"NothingWhenTheUserTypedOverIt",
                   [](TextReplaceTest&, const auto& field) {
                       // The capture points at the live field, not at a copy. After the insertion
                       // the element is still the right one but its selection is no longer
                       // "world", so the selection must be read again at the time of the
                       // replacement.
                       const CapturedSelection captured{"world", field};
                       field->insert("x");
                       return captured;
                   },
                   std::nullopt},
        TargetCase{"NothingWhenAnotherTextIsSelectedNow",
                   [](TextReplaceTest& t, const auto&) {
                       // The new field has the same value as the old one, but {0, 5} selects
                       // "hello". Comparing whole values would let this through; comparing the
                       // selection with "world" does not.
                       t.editor->focus(
                           std::make_shared<SimulatedTextField>("hello world", TextRange{0, 5}));
                       return CapturedSelection{"world", nullptr};
                   },
                   std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TextReplaceTest, AMenuPasteGivesTheFocusBackToTheField) {
    auto field = std::make_shared<SimulatedTextField>("hello world", TextRange{6, 5});
    // Closes the direct route, so that the replacement has to go through the menu. A menu paste
    // lands wherever the application has its focus, so the captured field must be focused for it.
    field->setSettable("AXSelectedText", false);
    editor->focus(field);
    item(menu(), "v");

    replace.replace(polished, CapturedSelection{"world", field});

    EXPECT_EQ(editor->pastes(), std::vector{polished});
    ASSERT_FALSE(field->writes().empty());
    // Checks the last write, so nothing may be written to the field through Accessibility after it
    // was given the focus.
    EXPECT_EQ(field->writes().back(),
              std::make_pair(QStringLiteral("AXFocused"), AttributeValue(true)));
}

// A selection read from what the application holds (gvim, emacs): the paste it gets depends on
// what its menu says its paste is, and on whether its own Paste item replaces the selection.
struct HeldCase {
    const char* name;
    QString application;
    // Builds the application's menus and returns the item that must be pressed, or null.
    std::function<std::shared_ptr<SimulatedElement>(TextReplaceTest&)> build;
    bool commandV = false; // the keystroke goes out instead
};
void PrintTo(const HeldCase& c, std::ostream* out) {
    *out << c.name;
}

class TextReplaceHeld : public TextReplaceTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(TextReplaceHeld, PastesOnlyThroughWhatReplacesTheSelection) {
    const HeldCase& c = GetParam();
    // Reassigning `editor` makes menu(), item() and the later check of pastes() work on the
    // application in front. It has to happen before the case builds its menus, because item()
    // takes its paste action from `editor`.
    if (c.application != editor->bundleIdentifier()) {
        editor = desktop.workspace().launch(c.application, c.application);
        desktop.workspace().bringToFront(editor);
    }
    const auto expected = c.build(*this);
    const auto clipboard = desktop.pasteboard().items();
    std::vector<QString> leftForTheUser;
    replace.onNoPasteReplaces = [&](const QString& text) { leftForTheUser.push_back(text); };

    // No element comes with the text, and the last value marks it as read from what the
    // application holds. There is no field to write to or to compare with, so the choice of paste
    // rests on the application and its menus.
    replace.replace(polished, CapturedSelection{"i has a apple", nullptr, true});
    desktop.mainQueue().runUntilIdle();

    if (expected) {
        EXPECT_EQ(pressedItems(), std::vector{expected});
    } else {
        EXPECT_TRUE(pressedItems().empty());
    }
    // One Command-V shows up as two posted events, hence 2 for a keystroke and 0 for a menu press
    // or a refusal.
    EXPECT_EQ(desktop.input().posted().size(), c.commandV ? 2u : 0u);
    if (expected || c.commandV) {
        EXPECT_EQ(editor->pastes(), std::vector{polished});
        EXPECT_TRUE(leftForTheUser.empty());
        EXPECT_EQ(desktop.pasteboard().items(), RichClipboard::readable()) << "given back";
    } else {
        // The clipboard is the caller's to fill; nothing was lent.
        EXPECT_EQ(leftForTheUser, std::vector{polished});
        EXPECT_EQ(log.lines().back(),
                  infoLine(QStringLiteral("Source app %1 pastes with keys of its own; left text "
                                          "on clipboard")
                               .arg(c.application)));
        EXPECT_EQ(desktop.pasteboard().items(), clipboard);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextReplaceHeld,
    ::testing::Values(HeldCase{"WithoutAMenuCommandVIsTheLikeliestPaste", "com.example.Editor",
                               [](TextReplaceTest&) { return std::shared_ptr<SimulatedElement>(); },
                               true},
                      HeldCase{"ACommandVItemIsThePaste", "com.example.Editor",
                               [](TextReplaceTest& t) { return t.item(t.menu(), "v"); }},
                      HeldCase{"GvimsOwnPasteItem", "Gvim",
                               [](TextReplaceTest& t) {
                                   auto edit = t.menu();
                                   // Has the wanted title but the role of a menu, and stands
                                   // first. A search by title alone would stop here and press the
                                   // wrong element.
                                   t.titled(edit, "Paste", true, QLatin1String("AXMenu"));
                                   t.titled(edit, "Put Before");
                                   return t.titled(edit, "Paste");
                               }},
                      HeldCase{"NotGvimsPasteWhenDisabled", "Gvim",
                               [](TextReplaceTest& t) {
                                   // A disabled Paste leaves no way in, and Command-V is not tried
                                   // in its place: the rewrite goes to the callback.
                                   t.titled(t.menu(), "Paste", false);
                                   return std::shared_ptr<SimulatedElement>();
                               }},
                      HeldCase{"NothingInAGvimWithoutAPasteItem", "Gvim",
                               [](TextReplaceTest& t) {
                                   // The title is compared with the English word, so a translated
                                   // item is not recognized and the rewrite is handed back rather
                                   // than pasted by a guess.
                                   t.titled(t.menu(), "Einfügen");
                                   return std::shared_ptr<SimulatedElement>();
                               }},
                      // emacs's Paste inserts and keeps the region.
                      HeldCase{"NotThePasteOfAnotherApplication", "Emacs",
                               [](TextReplaceTest& t) {
                                   t.titled(t.menu(), "Paste");
                                   return std::shared_ptr<SimulatedElement>();
                               }}),
    [](const auto& p) { return std::string(p.param.name); });

// Which menu item is pressed, given what the menu bar holds; none means the keystroke is used.
struct MenuCase {
    const char* name;
    // Builds the menus and returns the item that must be pressed, or null.
    std::function<std::shared_ptr<SimulatedElement>(TextReplaceTest&)> build;
    // Stays empty when a plain item is found and pressed, since that logs nothing beyond the
    // outcome.
    std::vector<LoggedLine> menuLines = {}; // between the fallback's start and its outcome
};
void PrintTo(const MenuCase& c, std::ostream* out) {
    *out << c.name;
}

class TextReplaceMenu : public TextReplaceTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(TextReplaceMenu, PressesTheFirstEnabledPlainCommandVItem) {
    const MenuCase& c = GetParam();
    const auto expected = c.build(*this);

    replace.replace(polished);

    // The expected log is put together in the order of events: why the paste began, what the menu
    // search reported, then the press or the keystroke. Comparing complete lists also catches a
    // line logged twice.
    std::vector<LoggedLine> lines = {infoLine(fallback), infoLine(pasteStart)};
    lines.insert(lines.end(), c.menuLines.begin(), c.menuLines.end());
    if (expected) {
        lines.push_back(infoLine(menuPasted));
        EXPECT_EQ(pressedItems(), std::vector{expected});
        EXPECT_TRUE(desktop.input().posted().empty());
    } else {
        lines.push_back(infoLine(noMenuPaste));
        lines.push_back(infoLine(keystroke));
        EXPECT_EQ(desktop.input().posted().size(), 2u);
    }
    // Checked before expectRestoredAt moves the clock, so what the restore might log plays no
    // part.
    EXPECT_EQ(log.lines(), lines);
    EXPECT_EQ(editor->pastes(), std::vector{polished});
    expectRestoredAt(0.3);
}

const auto notFound = infoLine("Menu paste: Cmd+V Paste item not found in menu");

INSTANTIATE_TEST_SUITE_P(
    Cases, TextReplaceMenu,
    ::testing::Values(
        MenuCase{"PlainAfterShiftOption",
                 [](TextReplaceTest& t) {
                     auto edit = t.menu();
                     // Modifiers 3, so this is a different command on the same letter. The plain
                     // item comes after it here and before it in the next case, which shows that
                     // the order does not decide.
                     t.item(edit, "v", shiftModifier | optionModifier);
                     return t.item(edit, "v");
                 }},
        MenuCase{"PlainBeforeShiftOption",
                 [](TextReplaceTest& t) {
                     auto edit = t.menu();
                     auto plain = t.item(edit, "v");
                     t.item(edit, "v", shiftModifier | optionModifier);
                     return plain;
                 }},
        MenuCase{"DisabledIsSkipped",
                 [](TextReplaceTest& t) {
                     // Two calls of menu() make two separate menus, so the search must go on past
                     // the menu with the disabled item. The match is an uppercase "V", which shows
                     // that the letter's case is ignored.
                     t.item(t.menu(), "v", 0, false);
                     return t.item(t.menu(), "V");
                 }},
        MenuCase{"OnlyDisabled",
                 [](TextReplaceTest& t) {
                     t.item(t.menu(), "v", 0, false);
                     return std::shared_ptr<SimulatedElement>();
                 },
                 {notFound}},
        MenuCase{"UnreadableModifiersAndEnabledDoNotDisqualify",
                 [](TextReplaceTest& t) {
                     auto paste = t.item(t.menu(), "v");
                     // Modifiers that cannot be read count as none, and an enabled state that
                     // cannot be read counts as enabled. An application that leaves these
                     // attributes out can still be pasted into.
                     paste->answerWith("AXMenuItemCmdModifiers",
                                       {AccessibilityCode::attributeUnsupported, std::nullopt});
                     paste->answerWith("AXEnabled", {AccessibilityCode::noValue, std::nullopt});
                     return paste;
                 }},
        MenuCase{"FiveLevelsBelowTheMenuBar",
                 [](TextReplaceTest& t) { return t.item(t.nested(t.editor->menuBar(), 4), "v"); }},
        MenuCase{"SixLevelsIsTooDeep",
                 [](TextReplaceTest& t) {
                     // Five nested elements put the item on the sixth level. The case before nests
                     // four, which puts it on the fifth, the deepest level the search reaches.
                     t.item(t.nested(t.editor->menuBar(), 5), "v");
                     return std::shared_ptr<SimulatedElement>();
                 },
                 {notFound}},
        MenuCase{"PressFails",
                 [](TextReplaceTest& t) {
                     // Takes the place of the paste action that item() installed, so this press
                     // pastes nothing. The single paste that the test expects then comes from the
                     // keystroke that follows the failed press.
                     t.item(t.menu(), "v")->onAction("AXPress", [] {
                         return AccessibilityCode::cannotComplete;
                     });
                     return std::shared_ptr<SimulatedElement>();
                 },
                 {errorLine("Menu paste: AXPress failed (code -25204)")}},
        MenuCase{"NoMenuBar",
                 [](TextReplaceTest&) { return std::shared_ptr<SimulatedElement>(); },
                 {infoLine("Menu paste: no AX menu bar")}}),
    [](const auto& p) { return std::string(p.param.name); });

// The Command-V path: when it goes out, and when the clipboard comes back.
struct KeystrokeCase {
    const char* name;
    quint64 held;
    // A time on the simulated clock, like `postedAt` and `restoredAt`, and not a duration.
    double releasedAt;
    bool eventsUnavailable;
    std::optional<double> postedAt; // none: nothing is posted
    double restoredAt;
};
void PrintTo(const KeystrokeCase& c, std::ostream* out) {
    *out << c.name;
}

class TextReplaceKeystroke : public TextReplaceTest,
                             public ::testing::WithParamInterface<KeystrokeCase> {};

TEST_P(TextReplaceKeystroke, PostsCommandVAfterTheModifiersAndRestoresLater) {
    const KeystrokeCase& c = GetParam();
    // The modifiers must be held before the replacement starts. Keys the user still holds would
    // mix with the synthesized ones and turn Command-V into another shortcut.
    desktop.input().hold(c.held, c.releasedAt);
    desktop.input().setEventsUnavailable(c.eventsUnavailable);

    replace.replace(polished);

    const auto& posted = desktop.input().posted();
    // The queue is not advanced between replace and this check, so the wait for the modifiers must
    // be over, and the keystroke posted, when replace returns.
    if (c.postedAt) {
        expectCommandKeystroke(posted, 9, *c.postedAt);
        EXPECT_EQ(editor->pastes(), std::vector{polished});
    } else {
        EXPECT_TRUE(posted.empty());
    }
    expectRestoredAt(c.restoredAt);
}

// Infinity is later than any time the clock reaches, so keys held until then are not released
// during the test.
constexpr double never = std::numeric_limits<double>::infinity();

// The restore follows the keystroke by 0.3: posted at 0.0, 0.2 and 0.5, it comes at 0.3, 0.5 and
// 0.8. Modifiers that stay down delay the keystroke by 0.5 at most, after which it goes out
// anyway.
INSTANTIATE_TEST_SUITE_P(Cases, TextReplaceKeystroke,
                         ::testing::Values(KeystrokeCase{"NothingHeld", 0, never, false, 0.0, 0.3},
                                           KeystrokeCase{"CommandOptionReleasedAt200ms",
                                                         0x100000 | 0x80000, 0.2, false, 0.2, 0.5},
                                           KeystrokeCase{"HeldForGood", 0x100000, never, false, 0.5,
                                                         0.8}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(TextReplaceTest, NeverPressesItsOwnMenu) {
    // The first pass uses the running application itself, the second a separately launched one
    // with the same identifier. Both must be passed over, so recognizing just the own process
    // would not be enough.
    for (const bool anotherCopy : {false, true}) {
        SCOPED_TRACE(anotherCopy ? "another copy of this application" : "this application");
        auto self = anotherCopy ? desktop.workspace().launch(QStringLiteral("app.quillet.Quillet"),
                                                             QStringLiteral("Quillet"))
                                : desktop.workspace().ownApplication();
        // Added straight to the menu bar, enabled and without modifiers, so the search would
        // accept it if it looked. It is not in `items`, which is why its actions are checked
        // directly.
        auto paste = self->menuBar()->addChild(SimulatedElement::menuItem("v", 0, true));
        desktop.workspace().bringToFront(self);
        log.clear();

        replace.replace(polished);

        EXPECT_TRUE(paste->performedActions().isEmpty());
        EXPECT_EQ(log.lines(),
                  (std::vector{infoLine(fallback),
                               infoLine("Paste fallback. frontmost=app.quillet.Quillet "
                                        "secureInput=false"),
                               infoLine("Menu paste: no eligible frontmost app"),
                               infoLine(noMenuPaste), infoLine(keystroke)}));
        // Lets the restore of this pass finish before the next one starts, so the second
        // replacement does not begin while the pasteboard is still lent.
        desktop.mainQueue().runUntilIdle();
    }
    // The posted events add up over both passes, two for each Command-V. The log is cleared per
    // pass and the input is not.
    EXPECT_EQ(desktop.input().posted().size(), 4u);
}

// Why no Command-V can go out: the text stays on the clipboard, which is said once.
struct NoKeystrokeCase {
    const char* name;
    bool secureInput;
    bool eventsUnavailable;
    LoggedLine lastLine;
};
void PrintTo(const NoKeystrokeCase& c, std::ostream* out) {
    *out << c.name;
}

class TextReplaceNoKeystroke : public TextReplaceTest,
                               public ::testing::WithParamInterface<NoKeystrokeCase> {};

TEST_P(TextReplaceNoKeystroke, LeavesTheTextOnTheClipboardAndSaysSoOnce) {
    const NoKeystrokeCase& c = GetParam();
    desktop.input().setSecureInput(c.secureInput);
    desktop.input().setEventsUnavailable(c.eventsUnavailable);
    int blocked = 0;
    int unavailable = 0;
    replace.onSecureInputBlocked = [&] { ++blocked; };
    replace.onKeystrokesUnavailable = [&] { ++unavailable; };

    replace.replace(polished);
    // Counted before the queue runs, so the callback must come during replace. Just one of the two
    // is called, and secure input has its own.
    EXPECT_EQ(blocked, c.secureInput ? 1 : 0);
    EXPECT_EQ(unavailable, c.secureInput ? 0 : 1);
    desktop.mainQueue().runUntilIdle();

    EXPECT_TRUE(desktop.input().posted().empty());
    // Still the rewrite after the queue has run dry, so no restore was left scheduled. With no
    // paste made, giving the old contents back would take away the user's one copy of the text.
    EXPECT_EQ(desktop.pasteboard().items(),
              (std::vector<PasteboardItem>{{{{"public.utf8-plain-text", "polished"}}}}));
    EXPECT_EQ(
        log.lines(),
        (std::vector{infoLine(fallback),
                     infoLine(QStringLiteral("Paste fallback. frontmost=com.example.Editor "
                                             "secureInput=%1")
                                  .arg(c.secureInput ? "true" : "false")),
                     infoLine("Menu paste: no AX menu bar"), infoLine(noMenuPaste), c.lastLine}));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, TextReplaceNoKeystroke,
    ::testing::Values(
        NoKeystrokeCase{"SecureInput", true, false,
                        errorLine("Secure Input active: synthesized Cmd+V is blocked. Left text "
                                  "on clipboard.")},
        NoKeystrokeCase{"NoSynthesizedKeys", false, true,
                        errorLine("This desktop takes no synthesized keys: Cmd+V cannot be sent. "
                                  "Left text on clipboard.")}),
    [](const auto& p) { return std::string(p.param.name); });

// Pressing a menu item goes through Accessibility and posts no key events, so secure input, which
// blocks synthesized keys, has no bearing on it.
TEST_F(TextReplaceTest, SecureInputDoesNotStopTheMenuPaste) {
    desktop.input().setSecureInput(true);
    int blocked = 0;
    replace.onSecureInputBlocked = [&] { ++blocked; };
    auto paste = item(menu(), "v");

    replace.replace(polished);

    EXPECT_EQ(pressedItems(), std::vector{paste});
    EXPECT_EQ(blocked, 0);
    expectRestoredAt(0.3);
}

TEST_F(TextReplaceTest, TwoQuickPastesGiveBackTheUsersClipboard) {
    item(menu(), "v");

    // The first restore is due at 0.3. The second paste starts at 0.1 and must put it off: at 0.35
    // the rewrite has to be there still.
    replace.replace(QStringLiteral("first"));
    desktop.mainQueue().advance(0.1);
    replace.replace(polished);

    // The first paste's restore would have fired here, under the second paste.
    desktop.mainQueue().advance(0.25);
    EXPECT_EQ(desktop.pasteboard().string(), polished);
    desktop.mainQueue().runUntilIdle();
    // The second paste finds "first" on the pasteboard, which is itself on loan. Saving that as
    // the user's contents would give back the wrong thing, so the original has to be carried over
    // from the first paste.
    EXPECT_EQ(desktop.pasteboard().items(), RichClipboard::readable());
    EXPECT_EQ(editor->pastes(), (std::vector{QStringLiteral("first"), polished}));
}

// An editor that reads the paste late gets the rewrite, not the user's clipboard, which comes back
// a moment after that read.
class TextReplaceLatePaste : public TextReplaceTest,
                             public ::testing::WithParamInterface<double> {};

TEST_P(TextReplaceLatePaste, GetsTheRewriteAndTheClipboardComesBackAfterTheRead) {
    item(menu(), "v");
    editor->pastesAfter(GetParam());

    replace.replace(polished);

    // The restore follows the read by 0.1: reads at 0.5, 1.0 and 3.0 give 0.6, 1.1 and 3.1. A
    // fixed delay of 0.3 would hand these editors the user's old clipboard.
    expectRestoredAt(GetParam() + 0.1);
    EXPECT_EQ(editor->pastes(), std::vector{polished});
}

INSTANTIATE_TEST_SUITE_P(, TextReplaceLatePaste, ::testing::Values(0.5, 1.0, 3.0),
                         [](const auto& p) {
                             // Test names may hold just letters, digits and underscores, so the
                             // seconds become whole milliseconds: 0.5 gives "After500ms".
                             return "After" + std::to_string(int(p.param * 1000)) + "ms";
                         });

TEST_F(TextReplaceTest, TheClipboardTakenDuringThePasteIsLeftAlone) {
    item(menu(), "v");
    editor->pastesAfter(1.0);
    replace.replace(polished);
    // Makes sure the loan is in force before someone else writes, or the test would pass without
    // reaching the case it is about.
    EXPECT_TRUE(desktop.pasteboard().holdsLoan());

    const std::vector<PasteboardItem> theirs{{{{"public.utf8-plain-text", "copied meanwhile"}}}};
    desktop.mainQueue().advance(0.5);
    // Comes at 0.5, while the editor's read is still due at 1.0. From here on the pasteboard
    // belongs to whoever wrote last, and a restore would destroy what the user has just copied.
    desktop.pasteboard().setItems(theirs);
    desktop.mainQueue().runUntilIdle();

    EXPECT_EQ(desktop.pasteboard().items(), theirs);
    const auto& lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        infoLine("Clipboard changed hands during the paste; not restoring it")),
              lines.end());
}

TEST_F(TextReplaceTest, AClipboardThatCannotBeCopiedIsNotPastedOver) {
    item(menu(), "v");
    // The pasteboard now takes two seconds to answer, longer than the replacement is willing to
    // wait. Contents that were not saved could not be given back, so the loan must not start.
    desktop.pasteboard().answersAfter(2.0);
    const std::vector<PasteboardItem> users = desktop.pasteboard().items();
    int unreadable = 0;
    replace.onClipboardUnreadable = [&] { ++unreadable; };

    replace.replace(polished);

    // The queue is not run in this test, so the callback must have come by the time replace
    // returns. The menu item was there to be pressed, which makes the pasteboard the one reason
    // for stopping.
    EXPECT_EQ(unreadable, 1);
    EXPECT_TRUE(pressedItems().empty());
    EXPECT_TRUE(desktop.input().posted().empty());
    EXPECT_EQ(desktop.pasteboard().items(), users);
    EXPECT_FALSE(desktop.pasteboard().holdsLoan());
}

} // namespace

namespace {

// A desktop that keeps the clipboard from Quillet: nothing is pasted, since a paste would put the
// user's clipboard over the selection, the user's clipboard stays as it was, and the rewrite goes
// to the caller.
struct ClipboardAccessCase {
    const char* name;
    SimulatedPasteboard::Access access;
    bool menuPaste; // else only the keystroke could paste
    LoggedLine lastLine;
};
void PrintTo(const ClipboardAccessCase& c, std::ostream* out) {
    *out << c.name;
}

class TextReplaceClipboardAccess : public TextReplaceTest,
                                   public ::testing::WithParamInterface<ClipboardAccessCase> {};

TEST_P(TextReplaceClipboardAccess, PastesNothingAndHandsTheRewriteBack) {
    const ClipboardAccessCase& c = GetParam();
    if (c.menuPaste)
        item(menu(), "v");
    // Both snapshots are taken before the access is limited, so they hold what the user really
    // had.
    const std::vector<PasteboardItem> users = desktop.pasteboard().items();
    const qint64 changes = desktop.pasteboard().changeCount();
    desktop.pasteboard().limitAccess(c.access);
    std::vector<QString> handedBack;
    replace.onClipboardUnavailable = [&](const QString& text) { handedBack.push_back(text); };

    replace.replace(polished);
    desktop.mainQueue().runUntilIdle();

    EXPECT_EQ(handedBack, std::vector{polished});
    EXPECT_TRUE(pressedItems().empty());
    EXPECT_TRUE(desktop.input().posted().empty());
    EXPECT_TRUE(editor->pastes().empty());
    EXPECT_EQ(desktop.pasteboard().items(), users);
    // Equal contents alone would also fit a write followed by a restore. An unchanged count shows
    // that no write got through at all.
    EXPECT_EQ(desktop.pasteboard().changeCount(), changes);
    // Nothing was inserted, so there must be nothing to undo: an undo now would act on some
    // earlier edit of the user's.
    EXPECT_FALSE(replace.canUndo());
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back(), c.lastLine);
}

// The text is read back after it is written and before anything is pressed or posted, because a
// dropped write reports no failure of its own here.
const auto notReadBack = errorLine("The clipboard does not read back as the text; not pasting");
const auto keptFromBackground =
    errorLine("This desktop keeps the clipboard from applications in the background; not pasting");

// Dropped writes are tried with and without a menu item, since the check has to come before either
// way of pasting. An unreachable pasteboard ends with a different last line, so the two causes can
// be told apart in the log.
INSTANTIATE_TEST_SUITE_P(
    , TextReplaceClipboardAccess,
    ::testing::Values(
        ClipboardAccessCase{"WriteDroppedBeforeTheMenu", SimulatedPasteboard::Access::dropsWrites,
                            true, notReadBack},
        ClipboardAccessCase{"WriteDroppedBeforeTheKeystroke",
                            SimulatedPasteboard::Access::dropsWrites, false, notReadBack},
        ClipboardAccessCase{"UnreachableBeforeTheMenu", SimulatedPasteboard::Access::unreachable,
                            true, keptFromBackground}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
