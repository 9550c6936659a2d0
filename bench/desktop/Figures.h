#pragma once
// The figures of one benchmark run: the samples of each, under a name and with the goal it is held
// against, printed as a table of medians.

#include <QString>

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

    // Keeps a figure, and prints its samples on stderr as a line of progress.
    void record(const QString& name, const QString& unit, const Goal& goal,
                std::vector<double> samples);

    // The table of medians, with each goal met or missed.
    void print(FILE* table) const;

private:
    struct Figure {
        QString name;
        QString unit;
        Goal goal;
        std::vector<double> samples;
    };

    std::vector<Figure> figures;
};
