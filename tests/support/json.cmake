# json(text) for game tests: the game's own JSON reader, failing the test on a text it cannot parse.
if(TARGET marq_foundation)
  add_library(marq_testjson STATIC ${CMAKE_CURRENT_LIST_DIR}/TestJson.cpp)
  target_include_directories(marq_testjson PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(marq_testjson PUBLIC marq_foundation GTest::gtest)
  marq_warnings(marq_testjson)
endif()
