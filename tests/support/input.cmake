# Input helpers for tests: menu clicks by tag and typing into edit boxes.
add_library(eng_inputharness STATIC ${CMAKE_CURRENT_LIST_DIR}/InputHarness.cpp)
target_include_directories(eng_inputharness PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(eng_inputharness PUBLIC eng_testsupport eng_input eng_ui)
marq_warnings(eng_inputharness)
