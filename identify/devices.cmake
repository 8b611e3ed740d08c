# Device and host identifiers, file-server determination and the identification entry points.
target_sources(kdsnap_core PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/DeviceIdentifier.cpp)
