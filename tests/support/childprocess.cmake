# Programs run as child processes by tests (the desktop runner, the local game server).
add_library(marq_childprocess STATIC ${CMAKE_CURRENT_LIST_DIR}/ChildProcess.cpp)
target_include_directories(marq_childprocess PUBLIC ${CMAKE_CURRENT_LIST_DIR})
marq_warnings(marq_childprocess)
