# A player at the slot machines against the in-process local game server, for slot and journey tests.
add_library(marq_slotsession STATIC ${CMAKE_CURRENT_LIST_DIR}/SlotSession.cpp)
target_include_directories(marq_slotsession PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(marq_slotsession PUBLIC marq_slot marq_server_test_support eng_testsupport)
marq_warnings(marq_slotsession)
