# Device preparation (kdso_prepareDevices, kdso_unprepareDevices) and the volume access
# options it sets.
target_sources(kdsnap_core PRIVATE
               ${CMAKE_CURRENT_LIST_DIR}/PrepareDevice.cpp
               ${CMAKE_CURRENT_LIST_DIR}/PrepareDeviceNas.cpp
               ${CMAKE_CURRENT_LIST_DIR}/PrepareDevices.cpp
               ${CMAKE_CURRENT_LIST_DIR}/VolumeAccessOptions.cpp)
