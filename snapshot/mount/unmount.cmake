# Snapshot unmount (kdso_unmapSnaps) and the mapped test (kdso_isMapped).
target_sources(kdsnap_core PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/MappedTest.cpp
               ${CMAKE_CURRENT_LIST_DIR}/UnmapSnaps.cpp
               ${CMAKE_CURRENT_LIST_DIR}/UnmountLun.cpp
               ${CMAKE_CURRENT_LIST_DIR}/UnmountNas.cpp
               ${CMAKE_CURRENT_LIST_DIR}/UnmountPrepare.cpp)
