# "slot.spin" requests per second of the local game server beside a hello-world server of the same
# HTTP library.
if(TARGET marq_server_core)
  add_executable(bench_server ${CMAKE_CURRENT_LIST_DIR}/server/ServerBench.cpp)
  target_link_libraries(bench_server PRIVATE marq_server_core benchmark::benchmark
    benchmark::benchmark_main)
  marq_warnings(bench_server)
endif()
