// Another client of the private desktop's clipboard, for the Linux backend's tests:
//   quillet_clipboard_peer own FORMAT HEX [FORMAT HEX...]   owns the clipboard with these bytes,
//                                                           says "owned", quits when stdin closes
//   quillet_clipboard_peer own-selection FORMAT HEX [...]   the same with PRIMARY
//   quillet_clipboard_peer read FORMAT [FORMAT...]          prints FORMAT HEX for each format the
//                                                           clipboard's owner serves, then quits

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.value(0) == QLatin1String("read")) {
        const QMimeData* contents = QApplication::clipboard()->mimeData();
        for (const QString& format : arguments.mid(1))
            if (contents && contents->hasFormat(format))
                std::printf("%s %s\n", qPrintable(format),
                            contents->data(format).toHex().constData());
        return 0;
    }
    auto* contents = new QMimeData;
    for (qsizetype index = 1; index + 1 < arguments.size(); index += 2)
        contents->setData(arguments[index], QByteArray::fromHex(arguments[index + 1].toLatin1()));
    QApplication::clipboard()->setMimeData(contents, arguments.value(0) == QLatin1String("own")
                                                         ? QClipboard::Clipboard
                                                         : QClipboard::Selection);
    std::puts("owned");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QApplication::quit();
    });
    return QApplication::exec();
}
