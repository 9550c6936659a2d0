#pragma once
// The figures of one benchmark run: the samples of each, under a name and with the goal it is held
// against, printed as a table of medians; then each figure beside the yardsticks measured in the
// same run (the floor, the do-it-yourself pipeline), as a ratio of the medians.

#include <QString>
#include <QStringList>

#include <cstdio>
#include <vector>

class Figures {
public:
    // The median meets the goal when it is at most `limit`, in the figure's unit; a figure
    // without a goal text only informs.
    struct Goal {
        double limit = 0;
        QString text;
    };
    // Another figure to give the ratio to; with `atMost`, the ratio is a goal too.
    struct Yardstick {
        QString figure;
        double atMost = 0;
    };

    // Keeps a figure, and prints its samples on stderr as a line of progress.
    void record(const QString& name, const QString& unit, const Goal& goal,
                std::vector<double> samples, std::vector<Yardstick> yardsticks = {});
    // A line printed under the table as it is.
    void note(const QString& line) { notes << line; }

    // The table of medians, with each goal met or missed, the ratios, and the notes.
    void print(FILE* table) const;

private:
    struct Figure {
        QString name;
        QString unit;
        Goal goal;
        std::vector<double> samples;
        std::vector<Yardstick> yardsticks;
    };

    const Figure* find(const QString& name) const;

    std::vector<Figure> figures;
    QStringList notes;
};
