# Tiny pictures and fonts of exact sizes for the foundation's widget tests.
add_library(marq_foundation_assets STATIC ${CMAKE_CURRENT_LIST_DIR}/FoundationAssets.cpp)
target_include_directories(marq_foundation_assets PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(marq_foundation_assets PUBLIC eng_testrender eng_input eng_render eng_core)
marq_warnings(marq_foundation_assets)
