# The loopback HTTP server for tests that need real sockets (HTTP client, downloads, server tasks).
add_library(eng_loopback STATIC ${CMAKE_CURRENT_LIST_DIR}/LoopbackServer.cpp)
target_include_directories(eng_loopback PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(eng_loopback PUBLIC Threads::Threads)
marq_warnings(eng_loopback)
