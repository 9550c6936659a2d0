/*
 * Collects benchmark samples and reports them as a text table with goals and ratios. Each record
 * call echoes its raw samples to stderr and stores them; print later reduces them to medians and
 * judges those. Yardsticks are kept by name and resolved through find only while printing, so a
 * figure may name one that is recorded after it.
 */
#include "Figures.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Takes a copy because sorting would disturb the recorded order. Samples must not be empty, which
// print checks before calling. An even count averages the middle pair: 3, 1, 2, 10 sorts to 1, 2,
// 3, 10 and gives 2.5.
double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

QString number(double value) {
    return QString::number(value, 'f', std::abs(value) < 10 ? 2 : 1);
}

QString verdict(bool met) {
    return met ? QStringLiteral(": met") : QStringLiteral(": MISSED");
}

} // namespace

void Figures::record(const QString& name, const QString& unit, const Goal& goal,
                     std::vector<double> samples, std::vector<Yardstick> yardsticks) {
    QStringList shown;
    for (double sample : samples)
        shown << number(sample);
    // Must run before samples is moved into figures below.
    std::fprintf(stderr, "%s (%s): %s\n", qPrintable(name), qPrintable(unit),
                 qPrintable(shown.join(QLatin1Char(' '))));
    figures.push_back({name, unit, goal, std::move(samples), std::move(yardsticks)});
}

// With duplicate names the first figure that has samples wins; null means none has any.
const Figures::Figure* Figures::find(const QString& name) const {
    const auto found = std::find_if(figures.begin(), figures.end(), [&](const Figure& figure) {
        return figure.name == name && !figure.samples.empty();
    });
    return found == figures.end() ? nullptr : &*found;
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
        // Returns a byte array by value; the temporaries live until the fprintf call ends, which
        // keeps their constData pointers valid.
        const auto withUnit = [&](double value) {
            return (figure.unit.isEmpty() ? number(value) : number(value) + ' ' + figure.unit)
                .toUtf8();
        };
        // Lower is better, and the unrounded median is compared: 10.04 against a limit of 10
        // prints as 10.0 yet is missed.
        const QString goal = figure.goal.text.isEmpty()
                                 ? QString()
                                 : figure.goal.text + verdict(middle <= figure.goal.limit);
        std::fprintf(table, "%-66s %4zu %10s %10s %10s  %s\n", qPrintable(figure.name),
                     figure.samples.size(), withUnit(middle).constData(),
                     withUnit(*lowest).constData(), withUnit(*highest).constData(),
                     qPrintable(goal));
    }
    bool headed = false;
    for (const Figure& figure : figures) {
        for (const Yardstick& yardstick : figure.yardsticks) {
            const Figure* other = find(yardstick.figure);
            if (figure.samples.empty() || !other)
                continue;
            // Prints the heading just before the first ratio, so it is absent when no ratio can be
            // formed.
            if (!std::exchange(headed, true))
                std::fprintf(table, "\nratios of the medians to the yardsticks measured beside "
                                    "them:\n");
            const double ratio = median(figure.samples) / median(other->samples);
            // An atMost of zero or less means no goal. Medians of 30 and 20 give 1.50x, which
            // misses an atMost of 1.2.
            const QString goal = yardstick.atMost > 0
                                     ? QStringLiteral("at most %1x").arg(number(yardstick.atMost)) +
                                           verdict(ratio <= yardstick.atMost)
                                     : QString();
            std::fprintf(table, "%s\n  / %s: %sx  %s\n", qPrintable(figure.name),
                         qPrintable(yardstick.figure), qPrintable(number(ratio)), qPrintable(goal));
        }
    }
    if (!notes.isEmpty())
        std::fprintf(table, "\n%s\n", qPrintable(notes.join(QLatin1Char('\n'))));
}
