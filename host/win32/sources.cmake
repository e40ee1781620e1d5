# The Windows program: included by the full Windows build (host/CMakeLists.txt)
# and by the cross-build of the host alone (win32/CMakeLists.txt).
set(korvala_win32_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(korvala_host_win32 STATIC
  ${korvala_win32_dir}/../core/host_core.cpp ${korvala_win32_dir}/../core/host_core.h
  ${korvala_win32_dir}/../api/korvala_engine.h
  ${korvala_win32_dir}/text.cpp ${korvala_win32_dir}/text.h
  ${korvala_win32_dir}/console.cpp ${korvala_win32_dir}/console.h
  ${korvala_win32_dir}/theme.cpp ${korvala_win32_dir}/theme.h
  ${korvala_win32_dir}/win32_window.cpp ${korvala_win32_dir}/win32_window.h
  ${korvala_win32_dir}/host_window.cpp ${korvala_win32_dir}/host_window.h
  ${korvala_win32_dir}/message_loop.cpp ${korvala_win32_dir}/message_loop.h)
target_include_directories(korvala_host_win32 PUBLIC
  ${korvala_win32_dir} ${korvala_win32_dir}/../core ${korvala_win32_dir}/../api)
target_compile_definitions(korvala_host_win32 PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
target_link_libraries(korvala_host_win32 PUBLIC dwmapi shell32 user32 ole32)

add_executable(korvala_iptv_player WIN32 ${korvala_win32_dir}/main.cpp ${korvala_win32_dir}/korvala_iptv_player.rc)
target_link_libraries(korvala_iptv_player PRIVATE korvala_host_win32)
if(MINGW)
  # wWinMain, and the run times linked in: nothing more to ship.
  target_link_options(korvala_iptv_player PRIVATE -municode -static -static-libgcc -static-libstdc++)
endif()
