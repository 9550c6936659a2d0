#include "Overlay/OverlayController.h"
#include "Overlay/OverlayViewModel.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "support/ScriptedEngine.h"
#include "support/SoftwareQuick.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// The card as the panel hosts it, with a scripted engine behind its view model.
class OverlayViewTest : public testing::Test {
protected:
    static void SetUpTestSuite() { useSoftwareQuickRendering(); }

    void SetUp() override {
        model->onAccept = [this](const QString& text) { accepted << text; };
        model->onCancel = [this] { ++cancels; };
        controller.show(model);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }

    QQuickWindow& window() { return controller.panel()->window(); }
    QQuickItem& card() { return *window().contentItem()->childItems().front(); }
    // The item of the card named `objectName`, looked up along the visual tree.
    QQuickItem& item(const char* objectName) {
        if (QQuickItem* found = find(window().contentItem(), objectName))
            return *found;
        throw std::runtime_error(std::string("no item ") + objectName);
    }
    static QQuickItem* find(QQuickItem* parent, const char* objectName) {
        for (QQuickItem* child : parent->childItems()) {
            if (child->objectName() == QLatin1String(objectName))
                return child;
            if (QQuickItem* found = find(child, objectName))
                return found;
        }
        return nullptr;
    }
    QVariant read(const char* objectName, const char* property) {
        return item(objectName).property(property);
    }
    void settle() { desktop.mainQueue().runUntilIdle(); }
    // Lays the card out and draws it, as the next frame would.
    void layOut() { window().grabWindow(); }
    void press(Qt::Key key) { QTest::keyClick(&window(), key); }
    void click(const char* objectName) {
        QQuickItem& target = item(objectName);
        QTest::mouseClick(
            &window(), Qt::LeftButton, {},
            target.mapToScene(QPointF(target.width() / 2, target.height() / 2)).toPoint());
    }
    // Clicks into the text area `objectName` on its first line, where the text lies also when it is
    // short; true when that area took the keyboard focus.
    bool clickIntoText(const char* objectName) {
        QQuickItem& area = item(objectName);
        QTest::mouseClick(&window(), Qt::LeftButton, {}, area.mapToScene(QPointF(20, 8)).toPoint());
        return window().activeFocusItem() && area.isAncestorOf(window().activeFocusItem());
    }
    ScriptedRequest& latest() { return *provider->requests->back(); }

    SimulatedDesktop desktop;
    std::shared_ptr<ScriptedEngineProvider> provider = std::make_shared<ScriptedEngineProvider>();
    std::shared_ptr<OverlayViewModel> model = std::make_shared<OverlayViewModel>(
        "hey can u send me the report by tmrw, i need to check the numbers before the meeting",
        Tone::fixGrammar, provider);
    OverlayController controller;
    QStringList accepted;
    int cancels = 0;
};

// Text without spaces would take seconds to lay out at word boundaries, and the original is only
// glanced at: a long original shows its start, and a long word wraps anywhere.
TEST_F(OverlayViewTest, TheLongestTextsWrapAnywhereAndALongOriginalShowsItsStart) {
    constexpr int wrap = 4, wrapAnywhere = 3; // the TextEdit's wrap modes
    const QString word(100'000, u'x');
    auto longModel = std::make_shared<OverlayViewModel>(word, Tone::fixGrammar, provider);
    longModel->setShowChanges(false); // the rewrite's text as it is, to compare
    controller.show(longModel);
    const QString excerpt = read("originalText.body", "text").toString();
    EXPECT_EQ(excerpt, QString(OverlayViewModel::longestExcerpt, u'x') + QStringLiteral(u"\u2026"));
    EXPECT_EQ(read("originalText.body", "wrapMode").toInt(), wrapAnywhere);

    longModel->run();
    settle();
    const QString prose = QString("A short sentence. ").repeated(200);
    latest().producer.yield(prose);
    settle();
    EXPECT_EQ(read("polishedText.body", "wrapMode").toInt(), wrap);
    latest().producer.yield(prose + word.first(999));
    settle();
    EXPECT_EQ(read("polishedText.body", "wrapMode").toInt(), wrap);
    latest().producer.yield(prose + word);
    settle();
    EXPECT_EQ(read("polishedText.body", "wrapMode").toInt(), wrapAnywhere) << "a word grown long";
    EXPECT_EQ(read("polishedText.body", "text").toString(), prose + word);
    layOut();
    EXPECT_GT(read("polishedText.body", "lineCount").toInt(), 100) << "wrapped";

    longModel->run(); // the next run starts from an empty text
    settle();
    latest().producer.yield(prose);
    settle();
    EXPECT_EQ(read("polishedText.body", "wrapMode").toInt(), wrap);
}

TEST(OverlayViewModelExcerpt, IsTheWholeOriginalUpToTheLimitThenWholeCharactersAndAnEllipsis) {
    const auto excerpt = [](const QString& original) {
        return OverlayViewModel(original, Tone::fixGrammar, nullptr).originalExcerpt();
    };
    constexpr qsizetype limit = OverlayViewModel::longestExcerpt;
    const QString eAcute = QStringLiteral(u"e\u0301");
    EXPECT_EQ(excerpt(QString(limit, u'a')), QString(limit, u'a'));
    EXPECT_EQ(excerpt(QString(limit + 1, u'a')), QString(limit, u'a') + QStringLiteral(u"\u2026"));
    // 5,000 pairs fill the limit exactly; one letter before them pushes the last pair out whole.
    EXPECT_EQ(excerpt("a" + eAcute.repeated(limit / 2)),
              "a" + eAcute.repeated(limit / 2 - 1) + QStringLiteral(u"\u2026"));
}

TEST_F(OverlayViewTest, ShowsTheControlsOfEachState) {
    struct Expected {
        const char* state;
        bool progress;
        QString polished;
        bool regenerate;
        bool replace;
    };
    const auto check = [&](const Expected& expected) {
        SCOPED_TRACE(expected.state);
        EXPECT_EQ(read("progress", "visible").toBool(), expected.progress);
        EXPECT_EQ(read("polishedText.body", "text").toString(), expected.polished);
        EXPECT_EQ(read("regenerate", "enabled").toBool(), expected.regenerate);
        EXPECT_EQ(read("replace", "enabled").toBool(), expected.replace);
        EXPECT_TRUE(read("cancel", "enabled").toBool());
        for (const char* tone :
             {"tone.fixGrammar", "tone.professional", "tone.friendly", "tone.concise"})
            EXPECT_TRUE(read(tone, "enabled").toBool()) << tone;
    };

    EXPECT_EQ(
        read("originalText", "text").toString(),
        "hey can u send me the report by tmrw, i need to check the numbers before the meeting");
    EXPECT_FALSE(read("engineName", "visible").toBool());
    // The rewrite as it is; its marks have a test of their own.
    model->setShowChanges(false);
    check({"idle", false, "", true, false});

    model->run();
    check({"waiting", true, "Polishing…", false, false});
    settle();
    EXPECT_TRUE(read("engineName", "visible").toBool());
    EXPECT_EQ(read("engineName", "text").toString(), "Scripted");

    latest().producer.yield("The cat");
    settle();
    check({"streaming", true, "The cat", false, false});
    EXPECT_TRUE(read("polishedText", "selectable").toBool());

    latest().producer.yield("The cat sat.");
    latest().producer.finish();
    settle();
    check({"done", false, "The cat sat.", true, true});

    model->run();
    settle();
    latest().producer.yield("The cat");
    latest().producer.fail(EngineError::http(500));
    settle();
    check({"failed", false, "The local model request failed (HTTP 500).", true, false});
    EXPECT_EQ(read("polishedText", "textColor"),
              window().contentItem()->childItems().front()->property("errorColor"));
    EXPECT_FALSE(read("polishedText", "selectable").toBool());
    EXPECT_EQ(model->polishedText(), "The cat") << "the partial rewrite stays in the view model";
}

// A snapshot that extends the text shown is appended to it, so a selection the user made stays,
// also when the text grows long; one that changes an earlier part (here cleaning takes a lead-in
// away) replaces it.
TEST_F(OverlayViewTest, StreamingAppendsToTheShownTextAndReplacesItWhenAnEarlierPartChanges) {
    model->setShowChanges(false);
    model->run();
    settle();
    QQuickItem& body = item("polishedText.body");
    latest().producer.yield("Here is the");
    settle();
    QMetaObject::invokeMethod(&body, "select", Q_ARG(int, 0), Q_ARG(int, 4));

    latest().producer.yield("Here is the text");
    settle();
    EXPECT_EQ(body.property("text").toString(), "Here is the text");
    EXPECT_EQ(body.property("selectedText").toString(), "Here");

    latest().producer.yield("Here is the text:\n\nThe cat sat.\nOn the mat.");
    settle();
    EXPECT_EQ(body.property("text").toString(), "The cat sat.\nOn the mat.");
    EXPECT_EQ(body.property("selectedText").toString(), "");

    QMetaObject::invokeMethod(&body, "select", Q_ARG(int, 4), Q_ARG(int, 7));
    const QString longer = "The cat sat.\nOn the mat." + QString(" It purred.").repeated(2000);
    latest().producer.yield("Here is the text:\n\n" + longer);
    settle();
    EXPECT_EQ(body.property("text").toString(), longer);
    EXPECT_EQ(body.property("selectedText").toString(), "cat");
}

// A rewrite long enough that the polished area draws only the lines in view looks the same,
// wherever it is scrolled and also scrolled while it streams, as when the area draws every line.
TEST_F(OverlayViewTest, ALongRewriteDrawnOnlyInViewLooksAsIfDrawnWhole) {
    QStringList lines;
    for (int line = 1; line <= 400; ++line)
        lines << QString("Line %1 of a long rewrite, with words enough to wrap in the card.")
                     .arg(line);
    const QString rewrite = lines.join('\n');
    const double shares[] = {0.3, 0, 0.5, 1};

    // Streams the rewrite into a new card, drawing a frame after each piece and scrolling down
    // halfway through, then takes a picture at each share of the way down. Unless `onlyInView`,
    // the area is kept drawing every line.
    const auto pictures = [&](bool onlyInView) {
        controller.show(
            std::make_shared<OverlayViewModel>(model->originalText(), Tone::fixGrammar, provider));
        controller.panel()->viewModel().setShowChanges(false);
        controller.panel()->viewModel().run();
        settle();
        QQuickItem& body = item("polishedText.body");
        auto* view = item("polishedText").property("contentItem").value<QQuickItem*>();
        const auto scrollTo = [&](double share) {
            view->setProperty("contentY", share * (body.height() - view->height()));
        };
        for (qsizetype shown = 2000; shown < rewrite.size() + 2000; shown += 2000) {
            latest().producer.yield(rewrite.first(std::min(shown, rewrite.size())));
            settle();
            if (!onlyInView)
                body.setFlag(QQuickItem::ItemObservesViewport, false);
            layOut();
            if (shown == 12000)
                scrollTo(0.3);
        }
        latest().producer.finish();
        settle();
        EXPECT_EQ(body.property("text").toString(), rewrite);
        EXPECT_EQ(bool(body.flags() & QQuickItem::ItemObservesViewport), onlyInView);
        std::vector<QImage> taken;
        for (double share : shares) {
            scrollTo(share);
            taken.push_back(window().grabWindow());
        }
        return taken;
    };

    const std::vector<QImage> inView = pictures(true);
    const std::vector<QImage> whole = pictures(false);
    for (std::size_t i = 0; i < std::size(shares); ++i)
        EXPECT_EQ(inView[i], whole[i]) << "scrolled to " << shares[i];
    EXPECT_NE(inView[1], inView[3]) << "the top and the end show other lines";
}

// The keys hold wherever the keyboard focus is: in the window, or in a text area the user clicked
// into to select and copy from.
class OverlayKeysTest : public OverlayViewTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        OverlayViewTest::SetUp();
        if (*GetParam() != '\0') {
            ASSERT_TRUE(clickIntoText(GetParam()));
        }
    }
};

TEST_P(OverlayKeysTest, ReturnWorksOnlyWhileReplaceDoesAndEscapeAlwaysCancels) {
    const auto pressBoth = [&](const char* state, int acceptedBefore) {
        SCOPED_TRACE(state);
        const int cancelsBefore = cancels;
        press(Qt::Key_Return);
        EXPECT_EQ(accepted.size(), acceptedBefore);
        press(Qt::Key_Escape);
        EXPECT_EQ(cancels, cancelsBefore + 1);
    };
    pressBoth("idle", 0);

    model->run();
    pressBoth("waiting", 0);

    model->run();
    settle();
    latest().producer.yield("The cat");
    settle();
    pressBoth("streaming", 0);

    model->run();
    settle();
    latest().producer.fail(EngineError::empty());
    settle();
    pressBoth("failed", 0);

    model->run();
    settle();
    latest().producer.yield("The cat sat.");
    latest().producer.finish();
    settle();
    pressBoth("done", 1);
    EXPECT_EQ(accepted, QStringList{"The cat sat."});
}

INSTANTIATE_TEST_SUITE_P(Focus, OverlayKeysTest,
                         testing::Values("", "originalText", "polishedText"), [](const auto& info) {
                             return *info.param ? std::string(info.param) : "window";
                         });

// The digits pick the tones in row order, also from a text area; Ctrl+C and Copy put a finished
// rewrite on the clipboard and close the card, and do nothing while it is not finished.
TEST_F(OverlayViewTest, DigitsPickTonesAndCtrlCCopiesTheRewrite) {
    EXPECT_EQ(read("hint", "text").toString(),
              "Return replaces · Esc closes · 1–9 pick a tone · Ctrl+C copies");
    press(Qt::Key_3);
    settle();
    EXPECT_EQ(model->tone(), Tone::friendly);
    ASSERT_TRUE(clickIntoText("originalText"));
    press(Qt::Key_4);
    settle();
    EXPECT_EQ(model->tone(), Tone::concise);
    press(Qt::Key_9);
    settle();
    EXPECT_EQ(model->tone(), Tone::concise) << "no ninth tone";
    EXPECT_EQ(provider->requests->size(), 2u);

    desktop.pasteboard().setString("the user's own");
    QTest::keyClick(&window(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(read("copy", "enabled").toBool());
    EXPECT_EQ(cancels, 0) << "nothing to copy while the rewrite streams";

    latest().producer.yield("The report, please.");
    latest().producer.finish();
    settle();
    EXPECT_TRUE(read("copy", "enabled").toBool());
    QTest::keyClick(&window(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(desktop.pasteboard().string(), "The report, please.");
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(accepted.isEmpty());

    desktop.pasteboard().setString("the user's own");
    click("copy");
    EXPECT_EQ(desktop.pasteboard().string(), "The report, please.");
    EXPECT_EQ(cancels, 2);
}

// The controls are reached with Tab in row order, skipping the disabled ones, and Space presses
// the one with the keyboard; an assistive technology finds each by its role and name and presses
// it through its action.
TEST_F(OverlayViewTest, TheControlsAreReachedByTabAndPressedBySpaceOrAnAssistiveTechnology) {
    model->setShowChanges(false);
    const auto focused = [&] {
        const QQuickItem* item = window().activeFocusItem();
        return item ? item->objectName().toStdString() : std::string();
    };
    std::vector<std::string> order;
    for (int step = 0; step < 8; ++step) {
        press(Qt::Key_Tab);
        order.push_back(focused());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"tone.fixGrammar", "tone.professional",
                                               "tone.friendly", "tone.concise", "showChanges",
                                               "cancel", "regenerate", "tone.fixGrammar"}));

    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), "tone.friendly");
    press(Qt::Key_Space);
    settle();
    EXPECT_EQ(model->tone(), Tone::friendly);
    for (int step = 0; step < 2; ++step)
        press(Qt::Key_Tab);
    ASSERT_EQ(focused(), "showChanges");
    press(Qt::Key_Space);
    EXPECT_TRUE(model->showChanges());

    latest().producer.yield("Done.");
    latest().producer.finish();
    settle();
    struct Control {
        const char* objectName;
        QAccessible::Role role;
        QString name;
    };
    for (const Control& control : {Control{"tone.concise", QAccessible::Button, "Concise"},
                                   Control{"showChanges", QAccessible::CheckBox, "Show changes"},
                                   Control{"regenerate", QAccessible::Button, "Regenerate"},
                                   Control{"replace", QAccessible::Button, "Replace"}}) {
        SCOPED_TRACE(control.objectName);
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(&item(control.objectName));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), control.role);
        EXPECT_EQ(accessible->text(QAccessible::Name), control.name);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }
    const auto pressFor = [&](const char* objectName) {
        QAccessible::queryAccessibleInterface(&item(objectName))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        settle();
    };
    pressFor("showChanges");
    EXPECT_FALSE(model->showChanges());
    pressFor("tone.concise");
    EXPECT_EQ(latest().tone, Tone::concise);
    latest().producer.yield("Done, briefly.");
    latest().producer.finish();
    settle();
    pressFor("replace");
    EXPECT_EQ(accepted, QStringList{"Done, briefly."});
}

TEST_F(OverlayViewTest, TheOriginalTextCanBeCopied) {
    ASSERT_TRUE(clickIntoText("originalText"));
    QMetaObject::invokeMethod(window().activeFocusItem(), "selectAll");
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&window(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), model->originalText());
}

TEST_F(OverlayViewTest, ToneButtonsPickTheirToneAndStayEnabledDuringARun) {
    const QStringList titles{"Fix Grammar", "Professional", "Friendly", "Concise"};
    const char* names[] = {"tone.fixGrammar", "tone.professional", "tone.friendly", "tone.concise"};
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(read(names[i], "text").toString(), titles[i]);

    click("tone.concise");
    settle();
    EXPECT_EQ(model->tone(), Tone::concise);
    ASSERT_EQ(provider->requests->size(), 1u);
    EXPECT_EQ(latest().tone, Tone::concise);
    EXPECT_TRUE(read("tone.concise", "selected").toBool());
    EXPECT_FALSE(read("tone.fixGrammar", "selected").toBool());

    latest().producer.finish();
    settle();
    click("tone.concise");
    settle();
    EXPECT_EQ(provider->requests->size(), 1u)
        << "the current tone without an error changes nothing";

    click("regenerate");
    settle();
    EXPECT_EQ(provider->requests->size(), 2u);
    click("tone.friendly");
    settle();
    EXPECT_EQ(provider->requests->size(), 3u) << "a tone can be picked while a run is going";
}

// The rewrite's changes are marked in the polished area: an underline on a tint for what was
// inserted, a struck-through mark where something was removed; screen readers still read the plain
// rewrite, and the toggle shows it plain.
TEST_F(OverlayViewTest, MarksWhatTheRewriteChangedAndCanShowItPlain) {
    std::vector<bool> remembered;
    model->onShowChangesChanged = [&](bool shown) { remembered.push_back(shown); };
    const QString rewrite = "Hey, can you send me the report by tomorrow? I need to check the "
                            "numbers before the meeting";
    model->run();
    settle();
    latest().producer.yield(rewrite);
    latest().producer.finish();
    settle();

    QQuickItem& body = item("polishedText.body");
    EXPECT_EQ(body.property("textFormat").toInt(), 1 /* TextEdit.RichText */);
    const QString markup = body.property("text").toString();
    EXPECT_TRUE(markup.contains("text-decoration: underline") ||
                markup.contains("text-decoration:underline"));
    EXPECT_TRUE(markup.contains("line-through"));
    EXPECT_TRUE(markup.contains("tomorrow")) << markup.toStdString();
    EXPECT_FALSE(markup.contains("tmrw")) << "a removal leaves a mark, not the removed word";
    const auto name = [&] {
        return QAccessible::queryAccessibleInterface(&body)->text(QAccessible::Name);
    };
    EXPECT_EQ(name(), rewrite);
    EXPECT_TRUE(read("showChanges", "checked").toBool());

    click("showChanges");
    settle();
    EXPECT_FALSE(model->showChanges());
    EXPECT_EQ(remembered, std::vector<bool>{false});
    EXPECT_EQ(body.property("textFormat").toInt(), 0 /* TextEdit.PlainText */);
    EXPECT_EQ(body.property("text").toString(), rewrite);
    EXPECT_EQ(name(), rewrite);

    click("showChanges");
    settle();
    EXPECT_EQ(remembered, (std::vector<bool>{false, true}));
    EXPECT_TRUE(body.property("text").toString().contains("line-through"));
}

// The user's own tones follow the four in the row, which wraps to keep the card's width; picking
// one sends its instruction.
// While the rewrite streams, its marked text is changed only from where it differs; once it has
// finished, the area holds the whole rewrite and a mark for each removal, wherever the pieces
// changed on the way.
TEST_F(OverlayViewTest, MarkedTextFollowsTheStreamToItsEnd) {
    QQuickItem& body = item("polishedText.body");
    const auto shown = [&] {
        QString text;
        QMetaObject::invokeMethod(&body, "getText", Q_RETURN_ARG(QString, text), Q_ARG(int, 0),
                                  Q_ARG(int, body.property("length").toInt()));
        return text.remove(QChar(0x2009));
    };
    const QString rewrite = "Hey, could you send me the report by tomorrow? I need to check the "
                            "numbers before the meeting.";
    model->run();
    settle();
    for (const qsizetype length : {4, 20, 21, 60, 61, 75}) {
        latest().producer.yield(rewrite.first(length));
        settle();
        EXPECT_EQ(shown(), rewrite.first(length).trimmed()) << length;
    }
    latest().producer.yield(rewrite);
    latest().producer.finish();
    settle();
    EXPECT_EQ(shown(), rewrite);
}

TEST_F(OverlayViewTest, TheToneRowHoldsTheCustomTonesAfterTheBuiltInOnes) {
    std::vector<Tone> custom;
    for (int i = 1; i <= 8; ++i)
        custom.push_back(Tone::custom(QString("My Tone %1").arg(i), "Rewrite it my way."));
    auto customModel =
        std::make_shared<OverlayViewModel>("some text", Tone::fixGrammar, provider, custom);
    controller.show(customModel);
    layOut();
    EXPECT_EQ(read("tone.My Tone 8", "text").toString(), "My Tone 8");
    EXPECT_GT(item("tone.My Tone 1").mapToScene({0, 0}).y(),
              item("tone.fixGrammar").mapToScene({0, 0}).y())
        << "the row wraps";
    EXPECT_EQ(card().width(), 480);

    click("tone.My Tone 3");
    settle();
    EXPECT_EQ(latest().tone, custom[2]);
    EXPECT_TRUE(read("tone.My Tone 3", "selected").toBool());
}

TEST_F(OverlayViewTest, ScrollingAreasStopGrowingAtTheirLimits) {
    model->run();
    settle();
    latest().producer.yield("Done.");
    settle();
    layOut();
    EXPECT_EQ(item("polishedText").height(), 80) << "a one-line rewrite";

    const QString longText = QString("Many words in a long selection. ").repeated(80);
    auto longModel = std::make_shared<OverlayViewModel>(longText, Tone::fixGrammar, provider);
    controller.show(longModel);
    longModel->run();
    settle();
    latest().producer.yield(longText);
    settle();
    layOut();
    EXPECT_EQ(item("originalText").height(), 70);
    EXPECT_EQ(item("polishedText").height(), 160);
    EXPECT_EQ(card().width(), 480);
    EXPECT_EQ(controller.panel()->frame().width(), 480);
    QQuickItem& replace = item("replace");
    EXPECT_LE(replace.mapToScene(QPointF(0, replace.height())).y(), window().height())
        << "the panel grows with its card";
}

// The one card serves every preview: one closed mid-run leaves it at rest while hidden, and the
// next finds it as new, whatever the user did in the last; the same text again too, which the
// card would only append to. An animator (the style's own indicator has two) waits for frames to
// end, which a hidden window never draws: stopped or not, it would keep Qt's animation timer
// ticking sixty times a second for good.
TEST_F(OverlayViewTest, TheCardRestsWhileHiddenAndShowsTheNextPreviewAsNew) {
    const QString longText = QString("Many words in a long selection. ").repeated(20);
    const auto original = [&] {
        return std::make_shared<OverlayViewModel>(longText, Tone::fixGrammar, provider);
    };
    auto first = original();
    controller.show(first);
    first->run();
    settle();
    latest().producer.yield("Many words");
    settle();
    layOut();
    // The card's animations, and how many of them run now.
    const QList<QObject*> animations = [card = &card()] {
        QList<QObject*> found = card->findChildren<QObject*>();
        found.removeIf(
            [](const QObject* object) { return !object->inherits("QQuickAbstractAnimation"); });
        return found;
    }();
    const auto running = [&] {
        return std::count_if(animations.begin(), animations.end(), [](const QObject* animation) {
            return animation->property("running").toBool();
        });
    };
    EXPECT_GT(running(), 0) << "the progress indicator turns";
    EXPECT_TRUE(std::none_of(animations.begin(), animations.end(), [](const QObject* animation) {
        return animation->inherits("QQuickAnimator");
    }));
    QQuickItem* scrolled = item("originalText").property("contentItem").value<QQuickItem*>();
    ASSERT_NE(scrolled, nullptr);
    scrolled->setProperty("contentY", 40);
    QMetaObject::invokeMethod(&item("originalText.body"), "selectAll");
    item("cancel").forceActiveFocus();

    controller.close();
    EXPECT_TRUE(first->isWorking()) << "closed mid-run";
    EXPECT_EQ(running(), 0) << "nothing runs while hidden";

    auto next = original();
    controller.show(next);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    layOut();
    EXPECT_EQ(scrolled->property("contentY").toReal(), 0);
    EXPECT_EQ(read("originalText.body", "selectedText").toString(), QString());
    EXPECT_FALSE(item("cancel").hasActiveFocus());
    next->run();
    settle();
    EXPECT_GT(running(), 0) << "shown again";
}

// Renders the card in each state; with QUILLET_PICTURES_DIR set, writes them there as PNG files
// (overlay-<state>.png, overlay-<state>-dark.png).
class OverlayPicturesTest : public OverlayViewTest, public testing::WithParamInterface<bool> {
protected:
    // A desktop that switches to its dark theme while the card is up: the card follows the
    // application's palette as it changes.
    void SetUp() override {
        OverlayViewTest::SetUp();
        if (GetParam()) {
            QGuiApplication::setPalette(darkPalette());
            QCoreApplication::sendPostedEvents();
        }
    }
    void TearDown() override { QGuiApplication::setPalette(QPalette()); }

    static QPalette darkPalette() {
        QPalette dark(QColor(0x3a, 0x3a, 0x3a), QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
        dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
        dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
        dark.setColor(QPalette::HighlightedText, Qt::white);
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            dark.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
        return dark;
    }

    QImage picture(const QString& state) {
        const QString folder = qEnvironmentVariable("QUILLET_PICTURES_DIR");
        // Lets the progress indicator finish fading in before a picture is kept.
        if (!folder.isEmpty())
            QTest::qWait(300);
        const QImage image = window().grabWindow();
        if (!folder.isEmpty()) {
            const QString name = "overlay-" + state + (GetParam() ? "-dark" : "") + ".png";
            EXPECT_TRUE(image.save(QDir(folder).filePath(name))) << name.toStdString();
        }
        return image;
    }
};

TEST_P(OverlayPicturesTest, RendersTheCardInEachState) {
    provider->engineName = "Ollama (local)";
    model->run();
    settle();
    const QImage waiting = picture("waiting");

    latest().producer.yield("Could you send me the report by tomorrow? I need to check");
    settle();
    const QImage streaming = picture("streaming");

    latest().producer.yield("Could you send me the report by tomorrow? I need to check the "
                            "numbers before the meeting.");
    latest().producer.finish();
    settle();
    const QImage done = picture("done");

    model->select(Tone::professional);
    settle();
    latest().producer.fail(EngineError::unavailable("No response from Ollama. Is it running?"));
    settle();
    const QImage failed = picture("failed");

    const QSize panelSize = controller.panel()->frame().size().toSize();
    const QImage all[] = {waiting, streaming, done, failed};
    for (const QImage& image : all)
        EXPECT_EQ(image.size(), panelSize);
    for (std::size_t i = 0; i < std::size(all); ++i)
        for (std::size_t j = i + 1; j < std::size(all); ++j)
            EXPECT_NE(all[i], all[j]) << "states " << i << " and " << j << " look the same";
}

// WCAG's contrast ratio of `foreground` drawn over `background`; a translucent foreground is seen
// mixed with what lies under it.
double contrast(const QColor& foreground, const QColor& background) {
    const double alpha = foreground.alphaF();
    const auto seen = [&](double top, double under) { return top * alpha + under * (1 - alpha); };
    const QColor mixed = QColor::fromRgbF(seen(foreground.redF(), background.redF()),
                                          seen(foreground.greenF(), background.greenF()),
                                          seen(foreground.blueF(), background.blueF()));
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double a = luminance(mixed), b = luminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST_P(OverlayPicturesTest, KeepsTextReadableAndTheFrameQuiet) {
    const QColor cardColour = QGuiApplication::palette().window().color();
    const auto colour = [&](QQuickItem& target, const char* property) {
        return target.property(property).value<QColor>();
    };
    const auto fill = [&](const char* objectName) {
        return colour(*item(objectName).property("background").value<QQuickItem*>(), "color");
    };
    const auto expectReadable = [](const char* what, const QColor& text, const QColor& under) {
        EXPECT_GE(contrast(text, under), 4.5)
            << what << ": " << text.name(QColor::HexArgb).toStdString() << " on "
            << under.name().toStdString();
    };

    model->run();
    settle();
    layOut();
    expectReadable("placeholder", colour(item("polishedText"), "textColor"), cardColour);
    expectReadable("original", colour(item("originalText"), "textColor"), cardColour);
    expectReadable("selected tone", colour(item("tone.fixGrammar"), "foreground"),
                   fill("tone.fixGrammar"));

    latest().producer.yield("Done.");
    latest().producer.finish();
    settle();
    layOut();
    ASSERT_TRUE(read("replace", "enabled").toBool());
    expectReadable("Replace", colour(item("replace"), "foreground"), fill("replace"));
    expectReadable("insertion", colour(card(), "insertionText"), colour(card(), "insertionTint"));
    expectReadable("removal", colour(card(), "removalMark"), cardColour);

    model->run();
    settle();
    latest().producer.fail(EngineError::empty());
    settle();
    layOut();
    ASSERT_EQ(read("polishedText", "text").toString(), "The model returned no text.");
    expectReadable("error", colour(item("polishedText"), "textColor"), cardColour);

    // The frame is a quiet line in the card's own shade, not the window's white showing through.
    const QImage image = window().grabWindow();
    EXPECT_LT(contrast(image.pixelColor(0, image.height() / 2), cardColour), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Themes, OverlayPicturesTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
