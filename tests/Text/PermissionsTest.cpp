/*
 * Checks which settings addresses Permissions tries to open, and in which order, by having the
 * simulated workspace refuse chosen ones.
 */
#include "Text/Permissions.h"

#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

#include <gtest/gtest.h>

namespace {

const QUrl accessibilityPane(QStringLiteral(
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
const QUrl modelPane(QStringLiteral("x-apple.systempreferences:com.apple.Siri-Settings.extension"));
const QUrl speechPane(QStringLiteral("x-apple.systempreferences:com.apple.preference.speech"));
const QUrl settingsApp(QStringLiteral("x-apple.systempreferences:"));

TEST(Permissions, OpensTheAccessibilityPane) {
    SimulatedDesktop desktop;
    // Refused on purpose: a single attempt is still expected, as this pane has no fallback.
    desktop.workspace().failToOpen(accessibilityPane);
    Permissions::openAccessibilitySettings();
    EXPECT_EQ(desktop.workspace().openAttempts(), QList{accessibilityPane});
}

TEST(Permissions, FallsBackFromTheModelPaneUntilOneOpens) {
    // Each refusal leads to the next address. With the first two failing all three are tried, and
    // when the third fails as well the search ends there.
    const struct {
        QList<QUrl> failing;
        QList<QUrl> tried;
    } cases[] = {
        {{}, {modelPane}},
        {{modelPane}, {modelPane, speechPane}},
        {{modelPane, speechPane}, {modelPane, speechPane, settingsApp}},
        {{modelPane, speechPane, settingsApp}, {modelPane, speechPane, settingsApp}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing.size());
        // A new desktop for each case, so neither refusals nor attempts carry over.
        SimulatedDesktop desktop;
        for (const QUrl& url : c.failing)
            desktop.workspace().failToOpen(url);
        Permissions::openAppleIntelligenceSettings();
        EXPECT_EQ(desktop.workspace().openAttempts(), c.tried);
    }
}

} // namespace
