# The heaviest frames of the pick bonus scenes of games 7 to 12 and a frame of the pinball
# (update and CPU drawing at 1280x720, fixed 1/60 s) on the generated assets; it uses the test
# harness, so it needs the test build too.
if(TARGET eng_testsupport AND TARGET marq_slotroom)
  add_executable(bench_bonus ${CMAKE_CURRENT_LIST_DIR}/bonus/BonusBench.cpp)
  target_link_libraries(bench_bonus PRIVATE marq_bonus marq_slotroom eng_testsupport eng_render
    benchmark::benchmark)
  add_dependencies(bench_bonus marq_assets)
  target_compile_definitions(bench_bonus PRIVATE MARQ_BENCH_ASSET_DIR="${MARQ_ASSET_DIR}/high")
  marq_warnings(bench_bonus)
endif()

# A frame of the daily lotto's scratch card while the finger rubs it: the mask stamped with the new
# brush square and the answer drawn through it, on the generated card pictures; goal under 4 ms.
add_executable(bench_scratch ${CMAKE_CURRENT_LIST_DIR}/bonus/ScratchBench.cpp)
target_link_libraries(bench_scratch PRIVATE marq_bonus benchmark::benchmark
  benchmark::benchmark_main)
add_dependencies(bench_scratch marq_assets)
target_compile_definitions(bench_scratch PRIVATE MARQ_BENCH_ASSET_DIR="${MARQ_ASSET_DIR}/high")
marq_warnings(bench_scratch)
