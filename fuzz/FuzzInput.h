#pragma once
// Helpers the harnesses share for turning a fuzzer's bytes into the inputs they feed.

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace FuzzInput {

// The bytes as UTF-16 text, lone surrogates and all, so every sequence of code units is reachable.
inline QString utf16(QByteArrayView bytes) {
    return QString(reinterpret_cast<const QChar*>(bytes.data()), bytes.size() / 2);
}

// Cut points for a text of `length`, taken from `seeds` one byte each: every piece is 1 to 16
// long, the last one reaching the end.
inline QList<qsizetype> cuts(QByteArrayView seeds, qsizetype length) {
    QList<qsizetype> points;
    qsizetype at = 0;
    for (std::size_t i = 0; at < length; ++i) {
        const auto step = seeds.isEmpty() ? 1 : 1 + std::uint8_t(seeds[i % seeds.size()]) % 16;
        at = std::min(length, at + step);
        points << at;
    }
    return points;
}

// The input cut in two at its first zero byte: what the harness reads, and the bytes that steer
// how it is fed.
struct Halves {
    QByteArrayView first;
    QByteArrayView second;
};

inline Halves split(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype zero = bytes.indexOf('\0');
    if (zero < 0)
        return {bytes, {}};
    return {bytes.first(zero), bytes.sliced(zero + 1)};
}

} // namespace FuzzInput
