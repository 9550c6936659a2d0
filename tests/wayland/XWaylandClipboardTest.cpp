// mutter offers no clipboard to a Wayland client in the background, but bridges XWayland's X11
// clipboard to the Wayland one whichever window has the focus. An application whose text takes no
// accessibility write gets the rewrite through its Edit menu's Paste, with the text lent on that
// clipboard, and the user's clipboard comes back byte for byte.

#include "Platform/Linux/RealDesktop.h"
#include "e2e/QuilletProcess.h"
#include "support/TestEditor.h"

#include <gtest/gtest.h>

namespace {

const QString reply = QStringLiteral("The polished text.");

TEST(XWaylandClipboard, AMenuPasteGetsTheRewriteAndTheUsersClipboardComesBack) {
    TestEditor editor{TestEditor::Kind::gtk3Entry, TestEditor::Field::readOnly};
    ASSERT_TRUE(editor.waitUntilReady()) << "no keyboard focus for the editor";
    ASSERT_TRUE(editor.hold(QStringLiteral("Hello "), QStringLiteral("i has a apple"),
                            QStringLiteral("!")));
    // Text beyond Latin-1 and bytes that are no text at all.
    RawOwner owner({QStringLiteral("UTF8_STRING=UTF8_STRING:%1")
                        .arg(QString::fromLatin1(QByteArray("caf\xc3\xa9 \xe2\x82\xac").toHex())),
                    QStringLiteral("image/png=image/png:89504e470d0a1a0a00ff")});
    ASSERT_TRUE(owner.waitUntilOwning());
    const std::vector<RawTarget> users = RawClipboard::read();
    ASSERT_EQ(users.size(), 2u);

    QuilletProcess quillet{QuilletProcess::Reply{reply}};
    ASSERT_TRUE(quillet.waitUntilOnTheBus());
    ASSERT_TRUE(quillet.waitForLog(QStringLiteral("the clipboard goes through XWayland")));
    ASSERT_EQ(quillet.runCommand({QStringLiteral("--polish-now")}).status, 0);

    EXPECT_TRUE(editor.waitForText(QStringLiteral("Hello ") + reply + QStringLiteral("!")))
        << qPrintable(quillet.log());
    EXPECT_TRUE(quillet.waitForLog(QStringLiteral("Pasted via Edit>Paste menu action (AX)")));
    ASSERT_TRUE(quillet.waitForLog(QStringLiteral("Clipboard restored")));
    EXPECT_EQ(RawClipboard::read(), users);
}

} // namespace
