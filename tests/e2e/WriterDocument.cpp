/*
 * Writes a one-paragraph document into a temporary folder and opens it in LibreOffice Writer, with
 * a profile in the same folder. Writer may end once to be started again, so the process id can
 * change early on; waitUntilShown() sees the test through that, and the other calls rely on the id
 * being settled.
 */
#include "e2e/WriterDocument.h"

#include "Platform/Linux/RealDesktop.h"
#include "e2e/DesktopWindows.h"

#include <QFile>
#include <QUrl>

namespace {

constexpr int stopMilliseconds = 10000;
constexpr int restartRequested = 81;
// Also how the window is recognized: waitUntilShown() expects its title to begin with this name.
const QString documentName = QStringLiteral("paragraph.fodt");

// A flat OpenDocument text of one paragraph.
QByteArray document(const QString& paragraph) {
    return QByteArrayLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<office:document "
               "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
               "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
               "<office:body><office:text><text:p>") +
           paragraph.toHtmlEscaped().toUtf8() +
           QByteArrayLiteral("</text:p></office:text></office:body></office:document>\n");
}

} // namespace

WriterDocument::WriterDocument(const QString& paragraph) {
    QFile file(folder.filePath(documentName));
    file.open(QIODevice::WriteOnly);
    file.write(document(paragraph));
    file.close();
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The program itself rather than its launcher scripts, so that its windows carry the
    // process's own id.
    process.setProgram(QStringLiteral("/usr/lib/libreoffice/program/soffice.bin"));
    // The profile option takes a file URL, not a path. A profile of its own also keeps a
    // LibreOffice that is already running from taking over the document.
    process.setArguments(
        {QStringLiteral("--writer"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
         QStringLiteral("--nolockcheck"),
         QStringLiteral("-env:UserInstallation=") +
             QUrl::fromLocalFile(folder.filePath(QStringLiteral("profile"))).toString(),
         folder.filePath(documentName)});
    // The first start in a fresh profile sets it up and asks to be started again, which the
    // launcher script would do.
    QObject::connect(&process, &QProcess::finished, [this](int status) {
        // One restart at most, so a Writer that keeps asking cannot loop.
        if (status == restartRequested && !restarted) {
            restarted = true;
            process.start();
        }
    });
    process.start();
}

WriterDocument::~WriterDocument() {
    // Writer has to end here, in the body, because the folder with its profile and document is
    // removed when the members are destroyed.
    process.terminate();
    if (!process.waitForFinished(stopMilliseconds)) {
        process.kill();
        process.waitForFinished();
    }
}

bool WriterDocument::waitUntilShown() {
    return RealDesktop::waitFor([this] {
               // Before the restart, a stopped process may be about to start again, so it does not
               // end the wait. After it, a stopped process does, and the last check makes the
               // result false.
               if (process.state() == QProcess::NotRunning && restarted)
                   return true;
               // The id is read anew on each check, since the restart changes it.
               const auto window = DesktopWindows::activeWindowOf(process.processId());
               return window && window->title.startsWith(documentName);
           }) &&
           process.state() != QProcess::NotRunning;
}

bool WriterDocument::waitForParagraph(const QString& expected) {
    return DesktopWindows::waitForAccessible(process.processId(), expected).has_value();
}

std::string WriterDocument::output() {
    // Takes the output out of the process, so a second call returns only what was printed since.
    return process.readAll().toStdString();
}
