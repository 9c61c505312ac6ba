# A frame of the lobby against a frame of the start screen: both scenes updated and drawn by the CPU
# rasteriser from the generated assets.
if(TARGET marq_app)
  add_executable(bench_lobby ${CMAKE_CURRENT_LIST_DIR}/lobby/LobbyBench.cpp)
  target_link_libraries(bench_lobby PRIVATE marq_app benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(bench_lobby marq_assets)
  target_compile_definitions(bench_lobby PRIVATE MARQ_ASSET_DIR="${MARQ_ASSET_DIR}")
  target_include_directories(bench_lobby PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
  marq_warnings(bench_lobby)
endif()
