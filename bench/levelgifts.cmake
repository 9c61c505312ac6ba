# The bonus scenes of games 4 and 5 played through, every frame updated and drawn by the CPU
# rasteriser from the generated assets; the heaviest frame of each is reported.
add_executable(bench_level_gifts ${CMAKE_CURRENT_LIST_DIR}/levelgifts/LevelGiftsBench.cpp)
target_link_libraries(bench_level_gifts PRIVATE marq_bonus benchmark::benchmark benchmark::benchmark_main)
add_dependencies(bench_level_gifts marq_assets)
target_compile_definitions(bench_level_gifts PRIVATE MARQ_ASSET_DIR="${MARQ_ASSET_DIR}")
target_include_directories(bench_level_gifts PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
marq_warnings(bench_level_gifts)
