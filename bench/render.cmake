# The graphics benchmark: a frame of sprites and labels through the CPU rasteriser, the same quads
# through SDL2's software renderer, a plain blend pass, and label setString alone.
find_package(SDL2 REQUIRED)
add_executable(render_bench
  ${CMAKE_CURRENT_LIST_DIR}/render/RenderBench.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/RenderAssets.cpp)
target_include_directories(render_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(render_bench PRIVATE eng_render SDL2::SDL2 benchmark::benchmark)
marq_warnings(render_bench)
