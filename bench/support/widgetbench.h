#pragma once

#include <QApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

// The main() of a benchmark of real windows: an offscreen application, the benchmark's fixture
// prepared once and published through `current` while the benchmarks run.
template <typename Setup>
int runWidgetBenchmarks(int argc, char **argv, const char *name, bool (*prepare)(Setup &, QString *), Setup *&current)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup setup;
    QString error;
    if (!prepare(setup, &error)) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(error));
        return 1;
    }
    current = &setup;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current = nullptr;
    return 0;
}
