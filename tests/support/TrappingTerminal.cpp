/*
 * Runs a bash script in xterm and observes it through two files in a temporary folder, one for the
 * characters typed and one with a line for each interrupt. Waiting means polling those files; a
 * missing one reads as empty text.
 */
#include "support/TrappingTerminal.h"

#include <QFile>
#include <QTest>

namespace {

constexpr int patienceMilliseconds = 15000;

// Reads a character at a time from a terminal out of line mode (interrupts stay on), so what is
// typed arrives without a line break; the typed file appears once it reads.
const QString shell = QStringLiteral(R"(
typed=$1 interrupts=$2
trap 'echo interrupted >> "$interrupts"' INT
stty -icanon
printf '%s\n' "$3"
: >> "$typed"
while :; do IFS= read -r -n 1 -d '' character && printf '%s' "$character" >> "$typed"; done
)");

} // namespace

TrappingTerminal::TrappingTerminal(const QString& shown, const QString& windowClass) {
    QStringList arguments;
    if (!windowClass.isEmpty())
        arguments << QStringLiteral("-class") << windowClass;
    // xterm takes everything after -e as the command, so its own options must come first. After
    // the script, the second bash becomes $0, which leaves the two paths as $1 and $2 and the
    // shown line as $3.
    arguments << QStringLiteral("-e") << QStringLiteral("bash") << QStringLiteral("-c") << shell
              << QStringLiteral("bash") << folder.filePath(QStringLiteral("typed"))
              << folder.filePath(QStringLiteral("interrupts")) << shown;
    process.start(QStringLiteral("xterm"), arguments);
}

TrappingTerminal::~TrappingTerminal() {
    process.kill();
    process.waitForFinished();
}

bool TrappingTerminal::waitUntilReading() {
    return QTest::qWaitFor(
        [this] { return QFile::exists(folder.filePath(QStringLiteral("typed"))); },
        patienceMilliseconds);
}

qint64 TrappingTerminal::processId() const {
    return process.processId();
}

bool TrappingTerminal::waitForTyped(const QString& expected) {
    return QTest::qWaitFor([&] { return typed() == expected; }, patienceMilliseconds);
}

QString TrappingTerminal::typed() const {
    return read("typed");
}

// Two interrupts leave two lines, so two line breaks; before the first there is no file and the
// count is 0.
int TrappingTerminal::interrupts() const {
    return int(read("interrupts").count(QLatin1Char('\n')));
}

QString TrappingTerminal::read(const char* name) const {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
