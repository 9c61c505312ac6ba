add_executable(bench_core core/CoreBench.cpp)
target_link_libraries(bench_core PRIVATE eng_core benchmark::benchmark benchmark::benchmark_main)
marq_warnings(bench_core)
