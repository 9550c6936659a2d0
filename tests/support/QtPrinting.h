#pragma once
// Lets GoogleTest print Qt's strings as text in failure messages. Every test file is compiled with
// this header included first, so all of them print a QString the same way.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
