#include "Text/PasteboardHelper.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "support/RichClipboard.h"

#include <gtest/gtest.h>

TEST(PasteboardHelper, RestoresEveryReadableRepresentationInOrderOverWhatCameSince) {
    SimulatedDesktop desktop;
    RichClipboard::put(desktop.pasteboard());
    const auto snapshot = PasteboardHelper::snapshot();
    EXPECT_EQ(snapshot, RichClipboard::readable());

    desktop.pasteboard().setItems({{{{QStringLiteral("public.utf8-plain-text"), "borrowed"}}}});
    PasteboardHelper::restore(snapshot);
    EXPECT_EQ(desktop.pasteboard().items(), RichClipboard::readable());
}

TEST(PasteboardHelper, KeepsAnItemNoneOfWhoseTypesCanBeRead) {
    SimulatedDesktop desktop;
    const QString type = QStringLiteral("com.example.lazy");
    desktop.pasteboard().setItems({{{{type, "a"}}}, {{{type, "b"}}}});
    desktop.pasteboard().markUnreadable(0, type);

    PasteboardHelper::restore(PasteboardHelper::snapshot());
    EXPECT_EQ(desktop.pasteboard().items(),
              (std::vector<PasteboardItem>{{}, {{{type, QByteArrayLiteral("b")}}}}));
}

TEST(PasteboardHelper, AnEmptyClipboardComesBackEmpty) {
    SimulatedDesktop desktop;
    const auto snapshot = PasteboardHelper::snapshot();
    EXPECT_TRUE(snapshot.empty());

    desktop.pasteboard().setString(QStringLiteral("borrowed"));
    PasteboardHelper::restore(snapshot);
    EXPECT_TRUE(desktop.pasteboard().items().empty());
}
