/*
 * Supplies the default progress report, which shows nothing and never asks to stop.
 */
#include "app/prompts.h"

namespace {
class SilentProgress : public ProgressReport {
public:
    bool step(qint64) override { return true; }
};
} // namespace

std::unique_ptr<ProgressReport> Prompts::progress(const QString &, qint64) {
    return std::make_unique<SilentProgress>();
}
