#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include "tests/support/TestEnvironment.h"

// main() for a benchmark that runs against a private home, config folder and Mac root, as the
// tests do, with an offscreen QApplication.
#define DOVREL_BENCH_MAIN()                                                                        \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        testsupport::prepareTestProcess();                                                         \
        QApplication app(argc, argv);                                                              \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
