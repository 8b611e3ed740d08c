# The mount host's side: its initiators and device lists, the mount host name of a file
# server and the reachability probe of its data interfaces.
target_sources(kdsnap_core PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/DataInterfaceChoice.cpp
               ${CMAKE_CURRENT_LIST_DIR}/HostDevices.cpp
               ${CMAKE_CURRENT_LIST_DIR}/HostInitiators.cpp
               ${CMAKE_CURRENT_LIST_DIR}/InterfaceProbe.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MountHost.cpp)
