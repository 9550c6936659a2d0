/*
 * Checks that an accessibility settings address opens the settings program of the running Linux
 * desktop, with the right arguments. The fixture places a script under the expected program name
 * first on PATH and names the desktop in XDG_CURRENT_DESKTOP; the script leaves its arguments in a
 * file, which the test waits for and reads. Both variables belong to the whole process, so they
 * are put back after each test.
 */
#include "Platform/Linux/DesktopSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QUrl accessibilityPane(QStringLiteral(
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));

struct DesktopCase {
    const char* name;
    const char* currentDesktop;
    const char* program;
    const char* arguments; // as the program receives them, one line
};

// A desktop whose settings program is a script that writes down how it was started: into a file
// of its own first and then renamed, so the file appears only once it holds the whole line.
class DesktopWithSettings : public testing::TestWithParam<DesktopCase> {
protected:
    void SetUp() override {
        // Saved before the first assertion: TearDown runs even when SetUp stops early, and would
        // otherwise write empty values over both variables.
        savedPath = qgetenv("PATH");
        savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        QFile program(folder.filePath(QString::fromLatin1(GetParam().program)));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write(QStringLiteral("#!/bin/sh\necho \"$@\" > %1.part && mv %1.part %1\n")
                          .arg(startedPath())
                          .toUtf8());
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Closed before the test starts it: Linux refuses to execute a file that is still open for
        // writing.
        program.close();
        // The folder goes first so that the script wins over an installed program of the same
        // name; the rest stays so that the script still finds mv.
        qputenv("PATH", folder.path().toUtf8() + ':' + savedPath);
        qputenv("XDG_CURRENT_DESKTOP", GetParam().currentDesktop);
    }
    void TearDown() override {
        qputenv("PATH", savedPath);
        qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
    }

    QString startedPath() const { return folder.filePath(QStringLiteral("started")); }
    // A missing file reads as empty, just like a start without arguments, so in the Xfce case only
    // the wait for the file proves that the program ran.
    QString startedWith() const {
        QFile started(startedPath());
        return started.open(QIODevice::ReadOnly) ? QString::fromUtf8(started.readAll()).trimmed()
                                                 : QString();
    }

    QTemporaryDir folder;
    QByteArray savedPath;
    QByteArray savedDesktop;
};

TEST_P(DesktopWithSettings, OpensItsAccessibilitySettingsForTheAccessibilityPane) {
    EXPECT_TRUE(DesktopSettings::isSettingsURL(accessibilityPane));
    ASSERT_TRUE(DesktopSettings::open(accessibilityPane));
    // Only a program that never ran waits this long.
    EXPECT_TRUE(QTest::qWaitFor([this] { return QFile::exists(startedPath()); }, 60000));
    EXPECT_EQ(startedWith(), QString::fromLatin1(GetParam().arguments));

    EXPECT_FALSE(DesktopSettings::open(
        QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.speech"))))
        << "no counterpart for the other panes";
}

// XDG_CURRENT_DESKTOP can be a colon-separated list: "ubuntu:GNOME" has to be recognised by its
// second entry.
INSTANTIATE_TEST_SUITE_P(, DesktopWithSettings,
                         testing::Values(DesktopCase{"Gnome", "ubuntu:GNOME",
                                                     "gnome-control-center", "universal-access"},
                                         DesktopCase{"Kde", "KDE", "systemsettings", "kcm_access"},
                                         DesktopCase{"Xfce", "XFCE", "xfce4-accessibility-settings",
                                                     ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopSettings, OpensNothingOnADesktopWithoutASettingsProgram) {
    const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "LXQt");
    EXPECT_FALSE(DesktopSettings::open(accessibilityPane));
    qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
    EXPECT_FALSE(DesktopSettings::isSettingsURL(QUrl(QStringLiteral("https://example.com/"))));
}

} // namespace
