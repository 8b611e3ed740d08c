# Device and host identifiers, file-server determination and the identification entry points.
target_sources(kdsnap_core PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/DeviceIdentifier.cpp
               ${CMAKE_CURRENT_LIST_DIR}/FileServer.cpp
               ${CMAKE_CURRENT_LIST_DIR}/FileServerInquiry.cpp
               ${CMAKE_CURRENT_LIST_DIR}/FileServerScsi.cpp
               ${CMAKE_CURRENT_LIST_DIR}/HostIdentifier.cpp
               ${CMAKE_CURRENT_LIST_DIR}/IdentifyEntryPoints.cpp)
