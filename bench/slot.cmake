# The slot scene's frame against the in-process local game server; the machine comes from the test
# support (SlotSession), so it needs the test build too.
if(TARGET marq_slotsession)
  add_executable(bench_slot ${CMAKE_CURRENT_LIST_DIR}/slot/SlotBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/slot/CountingAllocator.cpp)
  target_link_libraries(bench_slot PRIVATE marq_slotsession benchmark::benchmark)
  target_compile_definitions(bench_slot PRIVATE MARQ_BENCH_ASSET_DIR="${MARQ_ASSET_DIR}/high")
  add_dependencies(bench_slot marq_assets)
  marq_warnings(bench_slot)
endif()
