#pragma once

#include <QElapsedTimer>

// A measuring aid for the benchmarks, off unless the environment holds YENDRA_TIMING=1: the program
// then tells on standard error how long start-up took up to the first shown collection, and for each
// search keystroke how long it took from its text change to the repaint and how long its matching
// step took alone. Silent and free otherwise.
namespace TimingReport {

bool enabled();
// The clock of start-up; started by main() before anything else.
QElapsedTimer &startClock();
// Prints "yendra timing: <what> <milliseconds> ms" measured on clock once the repaints asked for so far
// have been painted. Call it after the change that asked for them.
void reportAfterRepaint(const char *what, const QElapsedTimer &clock);
// Prints the same line at once.
void reportNow(const char *what, const QElapsedTimer &clock);

} // namespace TimingReport
