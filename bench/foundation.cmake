# Pack extraction and pack download against the unzip and curl tools; the fixtures come from the
# test support (real zips, the loopback server), so it needs the test build too.
if(TARGET marq_packfixtures AND TARGET eng_loopback)
  add_executable(bench_foundation ${CMAKE_CURRENT_LIST_DIR}/foundation/FoundationBench.cpp)
  target_link_libraries(bench_foundation PRIVATE marq_foundation marq_packfixtures eng_loopback
    benchmark::benchmark benchmark::benchmark_main)
  marq_warnings(bench_foundation)
endif()
