/*
 * Drives the window in which the user keeps tones of their own and compares what it shows with
 * what reaches the settings file. The fixture builds the window over a Settings object on a
 * temporary file; the tests type into the window's fields, then read the result back through that
 * object or through a second one on the same path. An edit is stored as it is typed, provided that
 * the whole list is acceptable at that moment; otherwise the problem label explains and the stored
 * list stays as it was.
 */
#include "Settings/TonesWindowController.h"

#include "Settings/Settings.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The window on a settings file of its own, used as the user would: typing into its fields.
class TonesWindowTest : public testing::Test {
protected:
    // Members are built from top to bottom and destroyed in reverse: the folder has to exist
    // before the path is made from it, and the settings have to outlive the controller that refers
    // to them.
    QTemporaryDir folder;
    Settings settings{folder.filePath("Quillet.conf")};
    TonesWindowController controller{settings};

    void type(QWidget& field, const QString& text) { QTest::keyClicks(&field, text); }
    void clear(QLineEdit& field) {
        // Deleting by key press counts as the user's edit for QLineEdit, which setText() would
        // not.
        field.selectAll();
        QTest::keyClick(&field, Qt::Key_Backspace);
    }
    std::vector<QString> names() const {
        std::vector<QString> stored;
        for (const Tone& tone : settings.customTones())
            stored.push_back(tone.name());
        return stored;
    }
};

TEST_F(TonesWindowTest, AddsRenamesEditsReordersAndDeletesTones) {
    controller.show();
    EXPECT_EQ(controller.list().count(), 0);
    EXPECT_FALSE(controller.nameField().isEnabled());

    // A new tone is stored once it has an instruction.
    controller.add();
    EXPECT_EQ(controller.nameField().text(), "New Tone");
    EXPECT_TRUE(names().empty());
    EXPECT_NE(controller.problemLabel().text(), "");
    type(controller.instructionField(), "Make it a bulleted list.");
    EXPECT_EQ(settings.customTones(),
              std::vector<Tone>{Tone::custom("New Tone", "Make it a bulleted list.")});
    EXPECT_EQ(controller.problemLabel().text(), "");

    clear(controller.nameField());
    type(controller.nameField(), "Bullets");
    EXPECT_EQ(names(), std::vector<QString>{"Bullets"});
    EXPECT_EQ(controller.list().item(0)->text(), "Bullets");

    controller.add();
    type(controller.instructionField(), "Turn it into a polite reminder.");
    clear(controller.nameField());
    type(controller.nameField(), "bullets");
    // The comparison ignores case. Typing letter by letter, "bullet" was still free and was
    // stored; the final "s" made it clash with "Bullets".
    EXPECT_TRUE(controller.problemLabel().text().contains("another tone has the name"));
    EXPECT_EQ(names(), (std::vector<QString>{"Bullets", "bullet"}))
        << "the last sound list stays stored while a name clashes";
    clear(controller.nameField());
    type(controller.nameField(), "Reminder");
    EXPECT_EQ(names(), (std::vector<QString>{"Bullets", "Reminder"}));

    // The new tone is selected, at row 1; moving it by -1 puts it at row 0, and the selection goes
    // with it.
    controller.moveSelected(-1);
    EXPECT_EQ(names(), (std::vector<QString>{"Reminder", "Bullets"}));
    EXPECT_EQ(controller.list().currentRow(), 0);
    controller.deleteSelected();
    EXPECT_EQ(names(), std::vector<QString>{"Bullets"});
    EXPECT_EQ(controller.instructionField().toPlainText(), "Make it a bulleted list.");

    // Reopened, the window shows what is stored.
    controller.window().close();
    controller.show();
    EXPECT_EQ(controller.list().count(), 1);
    EXPECT_EQ(controller.nameField().text(), "Bullets");
}

// An instruction the settings file could not be read back with is not stored: it would make
// Quillet ignore the whole file.
TEST_F(TonesWindowTest, StoresNoTextThatWouldMakeTheFileUnreadable) {
    controller.show();
    controller.add();
    // The text holds a backslash and a 1, as the C++ literal escapes the backslash.
    controller.instructionField().setPlainText("Replace \\1 with the name.");
    EXPECT_TRUE(settings.customTones().empty());
    EXPECT_TRUE(controller.problemLabel().text().contains("cannot hold"));
    controller.instructionField().setPlainText("Never Variant(x).");
    EXPECT_TRUE(settings.customTones().empty());

    controller.instructionField().setPlainText("Use a\\nb as written.");
    EXPECT_EQ(settings.customTones().size(), 1u);
    // A second Settings reads the file anew, which shows that the backslash survives writing and
    // reading.
    EXPECT_EQ(Settings(folder.filePath("Quillet.conf")).customTones().front().instruction(),
              "Use a\\nb as written.");
}

TEST_F(TonesWindowTest, AddsNoMoreThanEight) {
    std::vector<Tone> eight;
    for (int i = 1; i <= 8; ++i)
        eight.push_back(Tone::custom(QString("Tone %1").arg(i), "Rewrite it."));
    settings.setCustomTones(eight);
    controller.show();
    EXPECT_FALSE(controller.addButton().isEnabled());
    // Called directly, past the disabled button: add() has to keep the limit itself.
    controller.add();
    EXPECT_EQ(controller.list().count(), 8);
    controller.deleteSelected();
    EXPECT_TRUE(controller.addButton().isEnabled());
    EXPECT_EQ(settings.customTones().size(), 7u);
}

} // namespace
