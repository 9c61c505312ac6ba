# The loopback HTTP(S) server for tests that need real sockets (HTTP client, downloads, server tasks).
find_package(OpenSSL REQUIRED)
add_library(eng_loopback STATIC ${CMAKE_CURRENT_LIST_DIR}/LoopbackServer.cpp)
target_include_directories(eng_loopback PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(eng_loopback PUBLIC Threads::Threads PRIVATE OpenSSL::SSL)
marq_warnings(eng_loopback)
