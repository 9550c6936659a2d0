// The Linux backend's pure translations: menu shortcuts out of AT-SPI key bindings, and text
// offsets between a toolkit's units and UTF-16.

#include "Platform/Linux/MenuKeyBinding.h"
#include "Platform/Linux/ToolkitText.h"

#include <gtest/gtest.h>

namespace {

// A binding as a toolkit writes it. The GTK and Gecko ones have three parts between semicolons,
// with the shortcut in the last; the Qt ones are the shortcut alone. No value is expected where no
// shortcut can be read.
struct BindingCase {
    const char* name;
    const char* binding;
    std::optional<MenuShortcut> expected;
};

class MenuKeyBindingCases : public testing::TestWithParam<BindingCase> {};

TEST_P(MenuKeyBindingCases, ReadsTheShortcut) {
    EXPECT_EQ(MenuKeyBinding::shortcut(QString::fromUtf8(GetParam().binding)), GetParam().expected);
}

using namespace MenuModifier;
// Modifiers of 0 mean command alone, which is Ctrl here; a shortcut without it carries noCommand.
const MenuShortcut pasteShortcut{QStringLiteral("v"), 0};

// In ";;<Alt><Super>k" Alt gives option, Super gives control, and the missing Ctrl gives
// noCommand. "<Alt>e;<Alt>e;" has an empty last part, so there is no shortcut. In "Ctrl++" the
// last plus is the key itself. The key's case is kept as written.
INSTANTIATE_TEST_SUITE_P(
    , MenuKeyBindingCases,
    testing::Values(
        BindingCase{"GtkPrimary", "p;<Alt>e:p;<Primary>v", pasteShortcut},
        BindingCase{"GtkControlShift", "w;<Alt>e:w;<Control><Shift>v",
                    MenuShortcut{QStringLiteral("v"), shift}},
        BindingCase{"GeckoUpperCase", "P;<Alt>E:P;<Control>V",
                    MenuShortcut{QStringLiteral("V"), 0}},
        BindingCase{"GtkAltSuper", ";;<Alt><Super>k",
                    MenuShortcut{QStringLiteral("k"), option | control | noCommand}},
        BindingCase{"GtkNoAccelerator", "<Alt>e;<Alt>e;", std::nullopt},
        BindingCase{"GtkNamedKey", "d;<Alt>e:d;<Primary>Delete", std::nullopt},
        BindingCase{"GtkUnclosedModifier", "p;;<Primary", std::nullopt},
        BindingCase{"GtkUnknownModifier", "p;;<Hyper>v", std::nullopt},
        BindingCase{"QtCtrl", "Ctrl+V", MenuShortcut{QStringLiteral("V"), 0}},
        BindingCase{"QtCtrlShift", "Ctrl+Shift+V", MenuShortcut{QStringLiteral("V"), shift}},
        BindingCase{"QtPlusKey", "Ctrl++", MenuShortcut{QStringLiteral("+"), 0}},
        BindingCase{"QtMnemonic", "Alt+E", MenuShortcut{QStringLiteral("E"), option | noCommand}},
        BindingCase{"QtMetaIsControl", "Ctrl+Meta+V", MenuShortcut{QStringLiteral("V"), control}},
        BindingCase{"Empty", "", std::nullopt},
        BindingCase{"VoidSymbol", "<VoidSymbol>", std::nullopt},
        BindingCase{"Space", "<Space>", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// "a😀e\u0301b": code points a, 😀, e, U+0301, b; UTF-16 units a, two for 😀, e, U+0301, b.
const QString mixed = QStringLiteral("a😀e\u0301b");

// Two code points, a and 😀, take 1 + 2 = 3 UTF-16 units. An offset past the end, such as 50, stops
// at the length, 6. The insert length is in UTF-8 bytes: 1 + 4 + 1 + 2 + 1 = 9.
TEST(ToolkitText, GtkCountsCodePointsAndInsertsBytes) {
    const ToolkitText gtk = ToolkitText::of(QStringLiteral("gtk"));
    EXPECT_EQ(gtk.toUtf16(mixed, 2), 3);
    EXPECT_EQ(gtk.toUtf16(mixed, 5), 6);
    EXPECT_EQ(gtk.toUtf16(mixed, 50), 6);
    EXPECT_EQ(gtk.fromUtf16(mixed, 3), 2);
    EXPECT_EQ(gtk.fromUtf16(mixed, 6), 5);
    EXPECT_EQ(gtk.insertLength(mixed), 9);
    // The toolkit's name is matched without regard to case, and without a name code points are
    // counted.
    EXPECT_EQ(ToolkitText::of(QStringLiteral("GTK")).toUtf16(mixed, 2), 3);
    EXPECT_EQ(ToolkitText::of(QString()).toUtf16(mixed, 2), 3);
}

// Offsets pass through unchanged but are kept within the text: -1 becomes 0 and 50 becomes 6.
TEST(ToolkitText, QtCountsUtf16Units) {
    for (const char* name : {"Qt", "Gecko"}) {
        const ToolkitText utf16 = ToolkitText::of(QString::fromLatin1(name));
        EXPECT_EQ(utf16.toUtf16(mixed, 3), 3);
        EXPECT_EQ(utf16.toUtf16(mixed, -1), 0);
        EXPECT_EQ(utf16.fromUtf16(mixed, 50), 6);
        EXPECT_EQ(utf16.insertLength(mixed), 6);
    }
}

// The first half of a pair is followed by x, not by its second half. Taking the two for a pair
// would turn offset 1 into 2.
TEST(ToolkitText, LoneSurrogateCountsAsOneCodePoint) {
    const QString broken = QString(QChar(0xD83D)) + QStringLiteral("x");
    const ToolkitText gtk = ToolkitText::of(QStringLiteral("gtk"));
    EXPECT_EQ(gtk.toUtf16(broken, 1), 1);
    EXPECT_EQ(gtk.fromUtf16(broken, 2), 2);
}

} // namespace
