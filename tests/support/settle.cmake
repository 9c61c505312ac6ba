# Frames until every HTTP request of the engine's client has been answered and handled.
add_library(eng_settle STATIC ${CMAKE_CURRENT_LIST_DIR}/Settle.cpp)
target_include_directories(eng_settle PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(eng_settle PUBLIC eng_testsupport eng_net)
marq_warnings(eng_settle)
