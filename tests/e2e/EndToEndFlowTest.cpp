// End to end from the hot keys: a selection in a real editor, Ctrl+Alt+P or
// Ctrl+Alt+Shift+P pressed through XTest, the text replaced and the user's
// clipboard given back.

#include "e2e/BrowserPage.h"
#include "e2e/EndToEnd.h"
#include "e2e/WriterDocument.h"
#include "support/TrappingTerminal.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

using namespace EndToEndHelpers;

TEST_F(EndToEndHotKeys, PreviewOpensBelowTheSelectionAndReturnReplacesTheGtk3Selection) {
    TestEditor editor(TestEditor::Kind::gtk3Entry);
    ASSERT_TRUE(waitUntilInFront(editor));
    ASSERT_TRUE(editor.hold(QStringLiteral("Dear team, "), QStringLiteral("i has a apple"),
                            QStringLiteral(" - thanks")));
    const std::optional<DesktopWindows::Window> source =
        DesktopWindows::activeWindowOf(editor.processId());
    ASSERT_TRUE(source);
    // Far from the editor: the selection decides, not the pointer.
    ASSERT_TRUE(
        xdotool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("750")}));

    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+p")));
    const std::optional<DesktopWindows::Window> panel = waitForPanel(quillet);
    ASSERT_TRUE(panel);
    // Just below the selection's line in the one-line entry, from where the selection starts
    // (after "Dear team, ").
    EXPECT_GT(panel->frame.left(), source->frame.left());
    EXPECT_LT(panel->frame.left(), source->frame.left() + 200);
    EXPECT_GT(panel->frame.top(), source->frame.top());
    EXPECT_LT(panel->frame.top(), source->frame.bottom() + 12);
    ASSERT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), reply))
        << "the streamed rewrite";
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));

    EXPECT_TRUE(editor.waitForText(QStringLiteral("Dear team, The polished text. - thanks")));
    EXPECT_TRUE(waitUntilPanelCloses(quillet));
    EXPECT_TRUE(clipboardIs(usersClipboard));
}

// With the card in front, the selection would be read from Quillet itself.
TEST_F(EndToEndHotKeys, TheHotKeyWithThePreviewInFrontBringsNothingNew) {
    TestEditor editor(TestEditor::Kind::gtk3Entry);
    ASSERT_TRUE(waitUntilInFront(editor));
    ASSERT_TRUE(editor.hold(QStringLiteral("Dear team, "), QStringLiteral("i has a apple"),
                            QStringLiteral(" - thanks")));
    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+p")));
    ASSERT_TRUE(waitForPanel(quillet));
    ASSERT_TRUE(RealDesktop::waitFor(
        [&] { return DesktopWindows::activeWindowOf(quillet.processId()).has_value(); }));

    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+p")));
    EXPECT_TRUE(quillet.waitForLog(QStringLiteral("Trigger ignored: the preview is in front")));
    EXPECT_FALSE(quillet.log().contains(QStringLiteral("No selection captured")));
    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    EXPECT_TRUE(waitUntilPanelCloses(quillet));
    EXPECT_TRUE(editor.waitForText(QStringLiteral("Dear team, i has a apple - thanks")));
}

class EndToEndInstant : public EndToEndHotKeys,
                        public testing::WithParamInterface<TestEditor::Kind> {};

TEST_P(EndToEndInstant, ReplacesTheSelectionAtOnce) {
    TestEditor editor(GetParam());
    ASSERT_TRUE(waitUntilInFront(editor));
    ASSERT_TRUE(editor.hold(QStringLiteral("Dear team, "), QStringLiteral("i has a apple"),
                            QStringLiteral(" - thanks")));

    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+shift+p")));

    EXPECT_TRUE(editor.waitForText(QStringLiteral("Dear team, The polished text. - thanks")));
    EXPECT_FALSE(DesktopWindows::windowOfType(quillet.processId(), QStringLiteral("UTILITY")));
    EXPECT_TRUE(clipboardIs(usersClipboard));
}

INSTANTIATE_TEST_SUITE_P(, EndToEndInstant,
                         testing::Values(TestEditor::Kind::gtk4TextView,
                                         TestEditor::Kind::qtTextEdit),
                         TestEditor::caseName);

// Ctrl+Alt+Z puts the selection back as it was before the polish, through the same accessibility
// write.
TEST_F(EndToEndHotKeys, UndoLastPolishPutsTheOriginalBackInTheGtk3Entry) {
    TestEditor editor(TestEditor::Kind::gtk3Entry);
    ASSERT_TRUE(waitUntilInFront(editor));
    ASSERT_TRUE(editor.hold(QStringLiteral("Dear team, "), QStringLiteral("i has a apple"),
                            QStringLiteral(" - thanks")));
    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+shift+p")));
    ASSERT_TRUE(editor.waitForText(QStringLiteral("Dear team, The polished text. - thanks")));

    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+z")));
    EXPECT_TRUE(editor.waitForText(QStringLiteral("Dear team, i has a apple - thanks")));
    EXPECT_TRUE(quillet.waitForLog(QStringLiteral("Undid the last polish")));
}

// Through a server of the OpenAI-compatible chat API that takes only requests with the key, which
// the application reads from the desktop's keyring.
class EndToEndChatAPI : public EndToEndHotKeys {
protected:
    static inline const QString key = QStringLiteral("sk-e2e-2f9c");
    EndToEndChatAPI() : EndToEndHotKeys(QuilletProcess::Reply{.apiKey = key}) {}
};

TEST_F(EndToEndChatAPI, ReplacesTheSelectionWithARewriteAskedWithTheKeyFromTheKeyring) {
    TestEditor editor(TestEditor::Kind::qtTextEdit);
    ASSERT_TRUE(waitUntilInFront(editor));
    ASSERT_TRUE(editor.hold(QStringLiteral("Dear team, "), QStringLiteral("i has a apple"),
                            QStringLiteral(" - thanks")));

    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+shift+p")));

    EXPECT_TRUE(editor.waitForText(QStringLiteral("Dear team, The polished text. - thanks")));
    EXPECT_EQ(quillet.requestCount(), 1) << "a request without the key is refused, not counted";
    QFile settings(quillet.settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains(key.toUtf8()));
    EXPECT_FALSE(quillet.log().contains(key));
}

TEST_F(EndToEndChatAPI, QuilletPolishAsksWithTheKeyFromTheKeyringToo) {
    const QuilletProcess::Run run = quillet.polishFromTerminal({}, "i has a apple");
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
    EXPECT_EQ(run.output, QStringLiteral("The polished text.\n"));
    EXPECT_EQ(quillet.requestCount(), 1);
}

TEST_F(EndToEndHotKeys, AnEditorOutsideAccessibilityGoesThroughCopyAndPaste) {
    EditorWith editor(TestEditor::Kind::gtk3Entry, "NO_AT_BRIDGE");
    ASSERT_TRUE(waitUntilInFront(*editor));
    ASSERT_TRUE(editor->hold(QStringLiteral("Dear team, "), QStringLiteral("i has a apple"),
                             QStringLiteral(" - thanks")));

    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+shift+p")));

    EXPECT_TRUE(editor->waitForText(QStringLiteral("Dear team, The polished text. - thanks")));
    EXPECT_TRUE(quillet.waitForLog(QStringLiteral("Source app ")));
    // Both the copy and the paste borrowed the clipboard; it comes back as it
    // was.
    EXPECT_TRUE(clipboardIs(usersClipboard));
}

TEST_F(EndToEndHotKeys, EndingHandsTheClipboardItGaveBackToAClipboardManager) {
    QProcess manager;
    manager.start(RawClipboard::program(), {QStringLiteral("manager")});
    ASSERT_TRUE(RealDesktop::waitFor([&] { return manager.canReadLine(); }));
    manager.readLine();
    EditorWith editor(TestEditor::Kind::gtk3Entry, "NO_AT_BRIDGE");
    ASSERT_TRUE(waitUntilInFront(*editor));
    ASSERT_TRUE(editor->hold({}, QStringLiteral("i has a apple"), {}));
    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+shift+p")));
    ASSERT_TRUE(editor->waitForText(QStringLiteral("The polished text.")));
    ASSERT_TRUE(quillet.waitForLog(QStringLiteral("Clipboard restored")));

    quillet.terminate();

    ASSERT_TRUE(quillet.waitUntilEnded());
    EXPECT_TRUE(
        quillet.log().contains(QStringLiteral("Handed the clipboard to the clipboard manager")));
    ASSERT_TRUE(RealDesktop::waitFor([&] { return manager.canReadLine(); }));
    EXPECT_TRUE(manager.readLine().startsWith("saved "));
    EXPECT_TRUE(clipboardIs(usersClipboard)) << "served by the manager";
    manager.closeWriteChannel();
    manager.waitForFinished();
}

TEST_F(EndToEndHotKeys, ABrowsersTextAreaGetsTheRewriteThroughCopyAndPaste) {
    BrowserPage page(QStringLiteral("Dear team,\n"), QStringLiteral("i has a apple"),
                     QStringLiteral("\nthanks"));
    ASSERT_TRUE(page.waitUntilShown()) << page.output();

    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+shift+p")));

    EXPECT_TRUE(page.waitForText(QStringLiteral("Dear team,\nThe polished text.\nthanks")))
        << page.text().value_or(QStringLiteral("(no page)")).toStdString();
    // Looked at before, the clipboard would be read as the paste is, and lent until the last bound.
    EXPECT_TRUE(quillet.waitForLog(QStringLiteral("Clipboard restored")));
    EXPECT_TRUE(clipboardIs(usersClipboard));
}

TEST_F(EndToEndHotKeys, FirefoxsTextAreaGetsTheRewriteAndNotTheUsersClipboard) {
    BrowserPage page(QStringLiteral("Dear team,\n"), QStringLiteral("i has a apple"),
                     QStringLiteral("\nthanks"), BrowserPage::Browser::firefox);
    ASSERT_TRUE(page.waitUntilShown()) << page.output();

    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+shift+p")));

    EXPECT_TRUE(page.waitForText(QStringLiteral("Dear team,\nThe polished text.\nthanks")))
        << page.text().value_or(QStringLiteral("(no page)")).toStdString();
    // Looked at before, the clipboard would be read as the paste is.
    EXPECT_TRUE(quillet.waitForLog(QStringLiteral("Clipboard restored")));
    EXPECT_TRUE(clipboardIs(usersClipboard));
}

TEST_F(EndToEndHotKeys, AWriterParagraphGetsTheRewriteAndNotTheUsersClipboard) {
    WriterDocument document(QStringLiteral("i has a apple"));
    ASSERT_TRUE(document.waitUntilShown()) << document.output();
    // Shown to accessibility once the document is laid out and takes keys.
    ASSERT_TRUE(document.waitForParagraph(QStringLiteral("i has a apple")));
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+a")));

    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+shift+p")));

    EXPECT_TRUE(document.waitForParagraph(QStringLiteral("The polished text.")));
    // Into the paragraph the capture read, although the grab of the keyboard moved Writer's focus
    // to its root pane: the clipboard is never lent.
    EXPECT_TRUE(quillet.waitForLog(QStringLiteral("Replaced via Accessibility set-value")));
    EXPECT_TRUE(clipboardIs(usersClipboard));

    // The root pane Writer reports focused after the grab does not hide the paragraph from the
    // next capture.
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+shift+p")));
    ASSERT_TRUE(quillet.waitForLog(QStringLiteral("Trigger: instant polish+replace")));
    EXPECT_TRUE(RealDesktop::waitFor([&] {
        return quillet.log().count(QStringLiteral("Replaced via Accessibility set-value")) == 2;
    })) << quillet.log().toStdString();
    EXPECT_FALSE(quillet.log().contains(QStringLiteral("held selection")));
    EXPECT_TRUE(document.waitForParagraph(QStringLiteral("The polished text.")));
    EXPECT_TRUE(clipboardIs(usersClipboard));
}

TEST_F(EndToEndHotKeys, ATerminalNoListNamesIsNeverInterruptedNorTypedInto) {
    TrappingTerminal terminal(QStringLiteral("i has a apple"), QStringLiteral("Ghostty"));
    ASSERT_TRUE(terminal.waitUntilReading());
    std::optional<DesktopWindows::Window> window;
    ASSERT_TRUE(RealDesktop::waitFor([&] {
        window = DesktopWindows::windowOfType(terminal.processId(), QStringLiteral("NORMAL"));
        return window.has_value();
    }));
    // A triple click on the first row (of xterm's 6x13 font) selects the line; xterm offers it in
    // PRIMARY only.
    const QPoint firstRow = window->frame.topLeft() + QPoint(10, 8);
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(firstRow.x()),
                         QString::number(firstRow.y()), QStringLiteral("click"),
                         QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("1")}));

    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+p")));
    ASSERT_TRUE(waitForPanel(quillet));
    EXPECT_TRUE(
        DesktopWindows::waitForAccessible(quillet.processId(), QStringLiteral("i has a apple")))
        << "the selection as the original";
    ASSERT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), reply));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));

    // A paste would be added to the command line: the rewrite is left for the user, and nothing
    // reaches the shell, not even the hot key.
    EXPECT_TRUE(waitForAlert(quillet, QStringLiteral("Terminals can't replace selected text. The "
                                                     "polished text is on your clipboard - press "
                                                     "Ctrl+Shift+V to paste it.")));
    EXPECT_TRUE(clipboardIs({{QStringLiteral("text/plain"), reply.toUtf8()}}));
    EXPECT_EQ(terminal.typed(), QString());
    EXPECT_EQ(terminal.interrupts(), 0);
}

// An editor started on a one-line letter in a folder of its own, answering through a server of
// its own under `server`; ended with the test.
class LetterEditor {
public:
    qint64 processId() const { return process.processId(); }

protected:
    // `arguments` are given the letter's path.
    LetterEditor(const QString& program,
                 const std::function<QStringList(const QString&)>& arguments) {
        const QString letter = folder.filePath(QStringLiteral("letter.txt"));
        QFile file(letter);
        file.open(QIODevice::WriteOnly);
        file.write("i has a apple\n");
        file.close();
        process.start(program, arguments(letter));
    }
    ~LetterEditor() {
        process.kill();
        process.waitForFinished();
    }
    // What a client of the editor printed.
    static QString output(const QString& client, const QStringList& arguments) {
        QProcess remote;
        remote.start(client, arguments);
        remote.waitForFinished();
        return QString::fromUtf8(remote.readAllStandardOutput()).trimmed();
    }

    const QString server = QStringLiteral("QUILLET%1").arg(QCoreApplication::applicationPid());

private:
    QTemporaryDir folder;
    QProcess process;
};

// gvim shows no text over accessibility and never marks its window active; with 'autoselect' its
// visual selection is in PRIMARY.
class Gvim : public LetterEditor {
public:
    Gvim()
        : LetterEditor(QStringLiteral("gvim"), [this](const QString& letter) {
              return QStringList{QStringLiteral("-f"),
                                 QStringLiteral("-u"),
                                 QStringLiteral("NONE"),
                                 QStringLiteral("-U"),
                                 QStringLiteral("NONE"),
                                 QStringLiteral("-N"),
                                 QStringLiteral("--servername"),
                                 server,
                                 QStringLiteral("-c"),
                                 QStringLiteral("set guioptions+=a"),
                                 letter};
          }) {}
    // The value of a Vim expression, once the server answers.
    QString evaluate(const QString& expression) const {
        return output(QStringLiteral("vim"), {QStringLiteral("--servername"), server,
                                              QStringLiteral("--remote-expr"), expression});
    }
    bool send(const QString& keys) const {
        return RealDesktop::run(QStringLiteral("vim"), {QStringLiteral("--servername"), server,
                                                        QStringLiteral("--remote-send"), keys});
    }
};

TEST_F(EndToEndHotKeys, GvimIsReadFromPrimaryAndReplacedThroughItsOwnPasteNeverCtrlV) {
    Gvim gvim;
    ASSERT_TRUE(RealDesktop::waitFor([&] {
        return DesktopWindows::windowOfType(gvim.processId(), QStringLiteral("NORMAL")) &&
               gvim.evaluate(QStringLiteral("mode()")) == QStringLiteral("n");
    }));
    ASSERT_TRUE(RealDesktop::waitFor(
        [&] { return DesktopWindows::activeWindowOf(gvim.processId()).has_value(); }));
    ASSERT_TRUE(gvim.send(QStringLiteral("V")));
    ASSERT_TRUE(
        RealDesktop::waitFor([&] { return gvim.evaluate(QStringLiteral("mode()")) == "V"; }));

    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+p")));
    ASSERT_TRUE(waitForPanel(quillet));
    EXPECT_TRUE(
        DesktopWindows::waitForAccessible(quillet.processId(), QStringLiteral("i has a apple")));
    EXPECT_TRUE(
        quillet.waitForLog(QStringLiteral("Captured via the application's held selection")));
    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    ASSERT_TRUE(waitUntilPanelCloses(quillet));

    // A Ctrl+C would have ended the visual selection.
    EXPECT_EQ(gvim.evaluate(QStringLiteral("mode()")), QStringLiteral("V"));
    EXPECT_EQ(gvim.evaluate(QStringLiteral("getline(1)")), QStringLiteral("i has a apple"));
    EXPECT_FALSE(quillet.log().contains(QStringLiteral("trying synthesized Cmd+C")));
    EXPECT_TRUE(clipboardIs(usersClipboard));

    // Edit > Paste in visual mode puts the clipboard in the selection's place; a Ctrl+V would
    // have started a visual block and left the line as it was.
    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+shift+p")));
    EXPECT_TRUE(RealDesktop::waitFor([&] {
        return gvim.evaluate(QStringLiteral("getline(1)")) == QStringLiteral("The polished text.");
    })) << gvim.evaluate(QStringLiteral("getline(1)")).toStdString();
    EXPECT_EQ(gvim.evaluate(QStringLiteral("line('$')")), QStringLiteral("1"));
    EXPECT_EQ(gvim.evaluate(QStringLiteral("mode()")), QStringLiteral("n"));
    EXPECT_TRUE(quillet.waitForLog(QStringLiteral("Clipboard restored")));
    EXPECT_TRUE(quillet.log().contains(QStringLiteral("Pasted via Edit>Paste menu action")));
    EXPECT_FALSE(quillet.log().contains(QStringLiteral("Pasting via synthesized Cmd+V")));
    EXPECT_TRUE(clipboardIs(usersClipboard));
}

// emacs shows no text over accessibility either; with a region made by a command its text is in
// PRIMARY. Its Paste inserts and keeps the region, so the rewrite is left on the clipboard.
class Emacs : public LetterEditor {
public:
    Emacs()
        : LetterEditor(QStringLiteral("emacs"), [this](const QString& letter) {
              return QStringList{
                  QStringLiteral("-Q"), QStringLiteral("--eval"),
                  QStringLiteral("(progn (setq server-name \"%1\") (server-start))").arg(server),
                  letter};
          }) {}
    // The value of a Lisp expression evaluated in the letter's buffer, once the server answers.
    QString evaluate(const QString& expression) const {
        return output(QStringLiteral("emacsclient"),
                      {QStringLiteral("-s"), server, QStringLiteral("-e"),
                       QStringLiteral("(with-current-buffer \"letter.txt\" %1)").arg(expression)});
    }
};

TEST_F(EndToEndHotKeys, EmacsIsReadFromPrimaryAndNeitherTypedIntoNorPastedInto) {
    Emacs emacs;
    ASSERT_TRUE(RealDesktop::waitFor([&] {
        return DesktopWindows::activeWindowOf(emacs.processId()).has_value() &&
               emacs.evaluate(QStringLiteral("(point)")) == QStringLiteral("1");
    }));
    // C-x h marks the whole buffer.
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+x")));
    ASSERT_TRUE(pressKeys(QStringLiteral("h")));
    ASSERT_TRUE(RealDesktop::waitFor([&] {
        return emacs.evaluate(QStringLiteral("(region-active-p)")) == QStringLiteral("t");
    }));

    ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+shift+p")));

    EXPECT_TRUE(waitForAlert(quillet, QStringLiteral("Quillet can't replace selected text in this "
                                                     "application. The polished text is on your "
                                                     "clipboard - paste it with the "
                                                     "application's own Paste command.")));
    EXPECT_TRUE(clipboardIs({{QStringLiteral("text/plain"), reply.toUtf8()}}));
    EXPECT_TRUE(
        quillet.log().contains(QStringLiteral("Captured via the application's held selection")));
    EXPECT_EQ(emacs.evaluate(QStringLiteral("(buffer-string)")),
              QStringLiteral("\"i has a apple\\n\""));
    EXPECT_EQ(emacs.evaluate(QStringLiteral("(region-active-p)")), QStringLiteral("t"));
    // Neither a Ctrl+C (a pending prefix) nor a Ctrl+V (scroll) reached it.
    const QString keys = emacs.evaluate(QStringLiteral("(key-description (recent-keys))"));
    EXPECT_FALSE(keys.contains(QStringLiteral("C-c"))) << keys.toStdString();
    EXPECT_FALSE(keys.contains(QStringLiteral("C-v"))) << keys.toStdString();
}

TEST_F(EndToEndHotKeys, ClosingTheSourceBeforeReturnLeavesTheTextOnTheClipboard) {
    {
        TestEditor editor(TestEditor::Kind::gtk3Entry);
        ASSERT_TRUE(waitUntilInFront(editor));
        ASSERT_TRUE(editor.hold({}, QStringLiteral("i has a apple"), {}));
        ASSERT_TRUE(pressHotKey(quillet, QStringLiteral("ctrl+alt+p")));
        ASSERT_TRUE(waitForPanel(quillet));
        ASSERT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), reply));
    }
    const std::optional<DesktopWindows::Window> panel = waitForPanel(quillet);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(xdotool(
        {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(panel->id)}));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));

    EXPECT_TRUE(
        quillet.waitForLog(QStringLiteral("No source app to paste into; left text on clipboard")));
    EXPECT_TRUE(
        waitForAlert(quillet, QStringLiteral("Couldn't find the app to paste into. The polished "
                                             "text is on your clipboard - press Ctrl+V to paste "
                                             "it.")));
    EXPECT_TRUE(clipboardIs({{QStringLiteral("text/plain"), reply.toUtf8()}}));
}

TEST_F(EndToEnd, AKeyboardGrabLeavesTheTextOnTheClipboardWithTheSecureInputAlert) {
    // Only a synthesized paste can be blocked, so the editor keeps out of
    // accessibility; the text comes in over D-Bus, since hot keys do not arrive
    // while another client holds the keyboard.
    EditorWith editor(TestEditor::Kind::gtk3Entry, "NO_AT_BRIDGE");
    ASSERT_TRUE(waitUntilInFront(*editor));
    ASSERT_TRUE(callPolishText(quillet, QStringLiteral("i has a apple")));
    ASSERT_TRUE(waitForPanel(quillet));
    ASSERT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), reply));
    const std::optional<DesktopWindows::Accessible> replace =
        DesktopWindows::waitForAccessible(quillet.processId(), QStringLiteral("Replace"));
    ASSERT_TRUE(replace);

    OtherClient passwordPrompt;
    ASSERT_TRUE(passwordPrompt.grabKeyboard());
    // The pointer is free: the user clicks Replace.
    ASSERT_TRUE(clickAt(replace->extents.center()));

    EXPECT_TRUE(waitForAlert(quillet, QStringLiteral("Couldn't paste the polished text "
                                                     "automatically")));
    EXPECT_TRUE(clipboardIs({{QStringLiteral("text/plain"), reply.toUtf8()}}));
    EXPECT_EQ(editor->text(), QString());
}

} // namespace
