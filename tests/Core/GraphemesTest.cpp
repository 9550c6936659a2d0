#include "Core/Graphemes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ClusterCase {
    const char* name;
    QString text;
    std::vector<QString> clusters;
};

void PrintTo(const ClusterCase& c, std::ostream* out) {
    *out << c.name;
}

const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                                         "\xF0\x9F\x91\xA7"); // man ZWJ woman ZWJ girl
const QString thumbsUpDark = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
const QString flagFrance = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
const QString flagJapan = QString::fromUtf8("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5");
const QString eAcute = QStringLiteral(u"e\u0301");
const QString hangul = QStringLiteral(u"\u1100\u1161\u11A8"); // conjoining jamo of one syllable

class GraphemesClusters : public testing::TestWithParam<ClusterCase> {};

// Every case gives its expected split; the visited clusters, count, first, last and the boundaries
// all follow from it.
TEST_P(GraphemesClusters, SplitAsUserPerceivedCharacters) {
    const auto& [name, text, clusters] = GetParam();
    std::vector<QString> visited;
    Graphemes::forEach(text, [&](QStringView cluster) { visited.push_back(cluster.toString()); });
    EXPECT_EQ(visited, clusters);
    EXPECT_EQ(Graphemes::count(text), qsizetype(clusters.size()));
    EXPECT_EQ(Graphemes::first(text), clusters.empty() ? QString() : clusters.front());
    EXPECT_EQ(Graphemes::last(text), clusters.empty() ? QString() : clusters.back());

    std::vector<bool> boundary(text.size() + 1, false);
    qsizetype offset = 0;
    boundary[0] = true;
    for (const QString& cluster : clusters)
        boundary[offset += cluster.size()] = true;
    ASSERT_EQ(offset, text.size());
    for (qsizetype i = 0; i <= text.size(); ++i)
        EXPECT_EQ(Graphemes::isBoundary(text, i), boundary[i]) << "offset " << i;

    for (qsizetype limit = 0; limit <= qsizetype(clusters.size()) + 1; ++limit)
        EXPECT_EQ(Graphemes::countExceeds(text, limit), qsizetype(clusters.size()) > limit)
            << "limit " << limit;
    for (qsizetype length = -1; length <= text.size() + 1; ++length) {
        QString whole;
        for (const QString& cluster : clusters) {
            if (whole.size() + cluster.size() > length)
                break;
            whole += cluster;
        }
        EXPECT_EQ(Graphemes::prefix(text, length), whole) << "length " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(
    , GraphemesClusters,
    testing::Values(ClusterCase{"empty", QString(), {}},
                    ClusterCase{"ascii", QStringLiteral("ab"), {"a", "b"}},
                    ClusterCase{"zwjFamily", family + "!", {family, "!"}},
                    ClusterCase{
                        "skinToneModifier", "\"" + thumbsUpDark + "\"", {"\"", thumbsUpDark, "\""}},
                    ClusterCase{"adjacentFlags", flagFrance + flagJapan, {flagFrance, flagJapan}},
                    ClusterCase{"combiningMarks", eAcute + "x" + eAcute, {eAcute, "x", eAcute}},
                    ClusterCase{"conjoiningJamo", hangul, {hangul}},
                    ClusterCase{"crlfIsOne", QStringLiteral("a\r\nb"), {"a", "\r\n", "b"}},
                    ClusterCase{"quoteWithCombiningMark",
                                QStringLiteral(u"\"\u0301a"),
                                {QStringLiteral(u"\"\u0301"), "a"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Graphemes, OffsetsOutsideTheTextAreNotBoundaries) {
    const QString text = QStringLiteral("abc");
    for (qsizetype offset : {qsizetype(-1), qsizetype(4), qsizetype(1) << 40})
        EXPECT_FALSE(Graphemes::isBoundary(text, offset)) << offset;
    EXPECT_TRUE(Graphemes::isBoundary(QString(), 0));
}

} // namespace
