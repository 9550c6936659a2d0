/*
 * Runs single lines of a streamed reply through OllamaWire::decodeChunk and compares the decoded
 * chunk, or its absence, with a table of expectations. One parameterised test serves the whole
 * table: it compares presence first and then the three fields. Missing and null keys decode to
 * defaults, whereas a wrongly typed field, a non-object, surplus bytes or invalid UTF-8 make the
 * whole line decode to nothing.
 */
#include "Engine/OllamaWire.h"

#include <gtest/gtest.h>

namespace {

using OllamaWire::GenerateChunk;

// The defaults equal what "{}" decodes to, so a row names just the fields in which it differs.
GenerateChunk chunk(QString response, bool done = false, std::optional<QString> error = {}) {
    return GenerateChunk{std::move(response), done, std::move(error)};
}

struct ChunkCase {
    const char* name;
    QByteArray line;
    // Empty means the line has to be rejected as a whole, even where another field is well typed,
    // as "response" is in DoneNotABoolean.
    std::optional<GenerateChunk> expected;
};

class DecodeChunk : public testing::TestWithParam<ChunkCase> {};

TEST_P(DecodeChunk, ReadsOnlyWellTypedObjects) {
    const auto decoded = OllamaWire::decodeChunk(GetParam().line);
    const auto& expected = GetParam().expected;
    // Has to be an ASSERT: a mismatch ends the test here, before an empty optional could be
    // dereferenced below.
    ASSERT_EQ(decoded.has_value(), expected.has_value());
    if (!expected)
        return;
    EXPECT_EQ(decoded->response, expected->response);
    EXPECT_EQ(decoded->done, expected->done);
    EXPECT_EQ(decoded->error, expected->error);
}

INSTANTIATE_TEST_SUITE_P(
    , DecodeChunk,
    testing::Values(
        ChunkCase{"Piece", R"({"response":"Hel","done":false})", chunk("Hel")},
        ChunkCase{"LastLineWithOtherKeys",
                  R"({"model":"llama3.2","response":"","done":true,"context":[1,2]})",
                  chunk("", true)},
        ChunkCase{"NoKeys", "{}", chunk("")},
        ChunkCase{"NullsReadAsAbsent", R"({"response":null,"done":null,"error":null})", chunk("")},
        ChunkCase{"MultiByteText", "{\"response\":\"caf\xc3\xa9 \\u2014\"}",
                  chunk(QString::fromUtf8("caf\xc3\xa9 \xe2\x80\x94"))},
        ChunkCase{"ServerError", R"({"error":"model not found"})",
                  chunk("", false, "model not found")},
        ChunkCase{"ResponseNotAString", R"({"response":5})", std::nullopt},
        ChunkCase{"DoneNotABoolean", R"({"response":"x","done":"true"})", std::nullopt},
        ChunkCase{"ErrorNotAString", R"({"error":{"message":"x"},"response":"x"})", std::nullopt},
        ChunkCase{"NotAnObject", R"([{"response":"x"}])", std::nullopt},
        ChunkCase{"BareString", R"("x")", std::nullopt}, ChunkCase{"Empty", "", std::nullopt},
        ChunkCase{"Garbage", "data: {\"response\":\"x\"}", std::nullopt},
        ChunkCase{"TrailingBytes", R"({"response":"x"} {})", std::nullopt},
        ChunkCase{"InvalidUtf8", "{\"response\":\"\xc3\x28\"}", std::nullopt},
        ChunkCase{"EncodedSurrogate", "{\"response\":\"\xed\xa0\x80\"}", std::nullopt}),
    [](const testing::TestParamInfo<ChunkCase>& info) { return info.param.name; });

} // namespace
