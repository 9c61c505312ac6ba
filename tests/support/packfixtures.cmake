# Real resource packs for the zip and download tests and the foundation benchmark.
add_library(marq_packfixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/PackFixtures.cpp)
target_include_directories(marq_packfixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR})
marq_warnings(marq_packfixtures)
