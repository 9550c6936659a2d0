#pragma once
// Reads the body of a streamed answer, in whatever pieces it arrives, line by line into the
// rewrite so far and the way the answer ended. The lines' format is the subclass's; the bounds are
// shared: a line or a rewrite over its cap ends the answer with the reader's too-long message.

#include "Core/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class StreamedReplyReader {
public:
    // A line of 8 MiB, and a rewrite of 4 MiB as it is held (UTF-16 code units of two bytes). A
    // rewrite that long, about a million characters, is a thousand times any selection a user
    // polishes.
    static constexpr qsizetype longestLine = 8 * 1024 * 1024;
    static constexpr qsizetype longestRewrite = 4 * 1024 * 1024 / qsizetype(sizeof(char16_t));

    virtual ~StreamedReplyReader() = default;

    // Handles every complete line in the bytes read so far; the unfinished rest waits for more.
    // Nothing is read once the answer has ended.
    void read(QByteArrayView bytes);
    // The body is over: a last line may lack its terminator.
    void endOfBody();

    // The trimmed rewrite so far, when pieces arrived since the last call: one snapshot for all the
    // pieces of one read, since a consumer would see only the last of them anyway, and a trimmed
    // copy of the whole text per piece would make a burst cost the square of its length.
    std::optional<QString> takeSnapshot();
    // How the answer ended, once it has: a null error for a rewrite that ended normally, else the
    // error that ended it.
    const std::optional<ErrorPtr>& end() const { return ending; }

protected:
    explicit StreamedReplyReader(QString tooLongMessage);

    // One complete line, without its line feed (a carriage return before it stays). Returns false
    // once the line has ended the answer.
    virtual bool handleRecord(QByteArrayView line) = 0;
    // Appends a piece of the rewrite; false, with the answer ended, past the cap.
    bool append(const QString& piece);
    void endWith(ErrorPtr error) { ending = std::move(error); }
    // A normal end, or the empty-answer error when nothing but whitespace arrived.
    void finish();
    // The body ended before any line ended the answer; the format decides what that means.
    virtual void endedWithoutClosingLine() { finish(); }

private:
    bool handleLine(QByteArrayView line);

    QString tooLong;
    QString text;
    // Pieces appended since the last snapshot.
    bool unpublished = false;
    // The bytes of the line still arriving, and how far they were searched for its end.
    QByteArray pending;
    qsizetype scanFrom = 0;
    std::optional<ErrorPtr> ending;
};
