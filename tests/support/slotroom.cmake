# Room 1 of the generated assets as the current room, for the slot tests.
add_library(marq_slotroom STATIC ${CMAKE_CURRENT_LIST_DIR}/SlotRoom.cpp)
target_include_directories(marq_slotroom PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(marq_slotroom PUBLIC marq_player eng_core)
marq_warnings(marq_slotroom)
