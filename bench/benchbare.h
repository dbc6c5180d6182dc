#pragma once

// The engines without the program's layer, for the floors the benchmarks set beside the program's
// own timings, and the figures they print.

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Database;

namespace bench {

using BareParams = std::vector<std::pair<QString, QVariant>>;

// Each statement prepared, bound, stepped through and freed, as the program's one-shot statements
// are.
class Bare {
public:
    virtual ~Bare() = default;
    // Runs the statement and reads every column of every row; returns the first column of the
    // first row.
    virtual QVariant run(const QString &sql, const BareParams &params = {}) = 0;
    // The engine's own for the connection the program uses.
    static std::unique_ptr<Bare> on(Database &db);
};

struct Stats {
    double median = 0, p99 = 0;
};
Stats stats(std::vector<double> ms);
double timed(const std::function<void()> &fn);
// One row: the program's median and p99, the floor's, and their ratios.
void report(const char *what, const std::vector<double> &program, const std::vector<double> &floor);

} // namespace bench
