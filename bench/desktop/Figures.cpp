#include "Figures.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

QString number(double value) {
    return QString::number(value, 'f', std::abs(value) < 10 ? 2 : 1);
}

} // namespace

void Figures::record(const QString& name, const QString& unit, const Goal& goal,
                     std::vector<double> samples) {
    QStringList shown;
    for (double sample : samples)
        shown << number(sample);
    std::fprintf(stderr, "%s (%s): %s\n", qPrintable(name), qPrintable(unit),
                 qPrintable(shown.join(QLatin1Char(' '))));
    figures.push_back({name, unit, goal, std::move(samples)});
}

void Figures::print(FILE* table) const {
    std::fprintf(table, "%-66s %4s %10s %10s %10s  %s\n", "figure", "runs", "median", "min", "max",
                 "goal");
    for (const Figure& figure : figures) {
        if (figure.samples.empty())
            continue;
        const auto [lowest, highest] =
            std::minmax_element(figure.samples.begin(), figure.samples.end());
        const double middle = median(figure.samples);
        const auto withUnit = [&](double value) {
            return (figure.unit.isEmpty() ? number(value) : number(value) + ' ' + figure.unit)
                .toUtf8();
        };
        const QString verdict =
            figure.goal.text.isEmpty()
                ? QString()
                : figure.goal.text + (middle <= figure.goal.limit ? QStringLiteral(": met")
                                                                  : QStringLiteral(": MISSED"));
        std::fprintf(table, "%-66s %4zu %10s %10s %10s  %s\n", qPrintable(figure.name),
                     figure.samples.size(), withUnit(middle).constData(),
                     withUnit(*lowest).constData(), withUnit(*highest).constData(),
                     qPrintable(verdict));
    }
}
