# The desktop host: `tarvelo` (GTK 3 + WebKitGTK 4.1), its platform-free core
# (channel, permission list, services, scopes) and their tests.
# Included from host/CMakeLists.txt, so binaries land in build/host/.

pkg_check_modules(GLIB2 REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT2GTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)

set(TARVELO_HOST_SRC ${CMAKE_CURRENT_SOURCE_DIR}/src)

# Everything that can be tested without a display.
add_library(tarvelo_host_core STATIC
  ${TARVELO_HOST_SRC}/ipc/z85.cpp
  ${TARVELO_HOST_SRC}/ipc/commandKey.cpp
  ${TARVELO_HOST_SRC}/ipc/args.cpp
  ${TARVELO_HOST_SRC}/ipc/workerPool.cpp
  ${TARVELO_HOST_SRC}/ipc/dispatcher.cpp
  ${TARVELO_HOST_SRC}/ipc/mainThread.cpp
  ${TARVELO_HOST_SRC}/ipc/wire.cpp
  ${TARVELO_HOST_SRC}/ipc/startupScript.cpp
  ${TARVELO_HOST_SRC}/assets/scriptHash.cpp
  ${TARVELO_HOST_SRC}/services/sql/sqlCommands.cpp
  ${TARVELO_HOST_SRC}/services/fs/fileScope.cpp
  ${TARVELO_HOST_SRC}/services/fs/fsService.cpp
  ${TARVELO_HOST_SRC}/services/path/pathService.cpp
  ${TARVELO_HOST_SRC}/services/dialog/dialogService.cpp
  ${TARVELO_HOST_SRC}/services/opener/openerService.cpp
  ${TARVELO_HOST_SRC}/platform/compositing.cpp
  ${TARVELO_HOST_SRC}/platform/desktop.cpp)
target_include_directories(tarvelo_host_core PUBLIC ${TARVELO_HOST_SRC})
target_link_libraries(tarvelo_host_core
  PUBLIC tarvelo_core tarvelo_sql nlohmann_json::nlohmann_json PkgConfig::GLIB2 Threads::Threads)

set(TARVELO_ICON_SVG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/data/${TARVELO_APP_ID}.svg)
file(READ ${TARVELO_ICON_SVG_FILE} TARVELO_ICON_SVG)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TARVELO_ICON_SVG_FILE})
# The built-in window icon as a PNG as well: decoding the SVG at start-up loads
# librsvg into the process, which then holds several MiB more for good.
find_program(RSVG_CONVERT rsvg-convert)
set(TARVELO_ICON_PNG_BYTES "")
if(RSVG_CONVERT)
  # rsvg-convert writes into the folder but does not make it; on a fresh build
  # tree nothing has made it yet, and the window would quietly fall back to the SVG.
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(TARVELO_ICON_PNG_FILE ${CMAKE_CURRENT_BINARY_DIR}/generated/appIcon256.png)
  execute_process(COMMAND ${RSVG_CONVERT} -w 256 -h 256 ${TARVELO_ICON_SVG_FILE} -o ${TARVELO_ICON_PNG_FILE}
                  RESULT_VARIABLE TARVELO_ICON_PNG_STATUS)
  if(TARVELO_ICON_PNG_STATUS EQUAL 0)
    file(READ ${TARVELO_ICON_PNG_FILE} TARVELO_ICON_PNG_HEX HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," TARVELO_ICON_PNG_BYTES "${TARVELO_ICON_PNG_HEX}")
  else()
    message(WARNING "rsvg-convert could not make the window icon's PNG: the window will load librsvg")
  endif()
endif()
configure_file(${TARVELO_HOST_SRC}/platform/linux/appIcon.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/platform/linux/appIcon.h @ONLY)

# The window's sources and libraries, shared by `tarvelo` and `tarvelo-webdriver`.
set(TARVELO_WINDOW_SOURCES
  ${TARVELO_HOST_SRC}/main.cpp
  ${TARVELO_HOST_SRC}/lib.cpp
  ${TARVELO_HOST_SRC}/platform/linux/glLeftOut.cpp
  ${TARVELO_HOST_SRC}/platform/linux/gtkDesktop.cpp
  ${TARVELO_HOST_SRC}/platform/linux/mainWindow.cpp)
set(TARVELO_WINDOW_LIBRARIES
  tarvelo_host_core tarvelo_assets PkgConfig::GTK3 PkgConfig::WEBKIT2GTK PkgConfig::EGL)

add_executable(tarvelo ${TARVELO_WINDOW_SOURCES})
target_link_libraries(tarvelo PRIVATE ${TARVELO_WINDOW_LIBRARIES})
target_include_directories(tarvelo PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
if(TARVELO_AUTOMATION)
  # Lets WebKitWebDriver drive the window; never part of a product build.
  target_compile_definitions(tarvelo PRIVATE TARVELO_AUTOMATION=1)
endif()

# Desktop integration: the executable, its launcher entry and the icon.
include(GNUInstallDirs)
install(TARGETS tarvelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/data/${TARVELO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/data/${TARVELO_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(RSVG_CONVERT)
  set(TARVELO_ICON_PNGS)
  foreach(size 16 24 32 48 64 128 256 512)
    set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}/${TARVELO_APP_ID}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_CURRENT_SOURCE_DIR}/data/${TARVELO_APP_ID}.svg
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/${TARVELO_APP_ID}.svg
      VERBATIM)
    list(APPEND TARVELO_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(tarvelo_icons ALL DEPENDS ${TARVELO_ICON_PNGS})
else()
  message(STATUS "rsvg-convert not found: only the SVG icon will be installed")
endif()

# The same host that also accepts WebKitWebDriver, for the desktop tests and
# the desktop benchmark only; the installed `tarvelo` never does (unless
# TARVELO_AUTOMATION). Outside test builds it is built only on request.
if(TARVELO_TESTING)
  set(TARVELO_WEBDRIVER_ALL "")
else()
  set(TARVELO_WEBDRIVER_ALL EXCLUDE_FROM_ALL)
endif()
add_executable(tarvelo-webdriver ${TARVELO_WEBDRIVER_ALL} ${TARVELO_WINDOW_SOURCES})
target_link_libraries(tarvelo-webdriver PRIVATE ${TARVELO_WINDOW_LIBRARIES})
target_compile_definitions(tarvelo-webdriver PRIVATE TARVELO_AUTOMATION=1)
target_include_directories(tarvelo-webdriver PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)

if(TARVELO_TESTING)
  file(GLOB TARVELO_HOST_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  add_executable(test_host ${TARVELO_HOST_TEST_SOURCES})
  target_link_libraries(test_host PRIVATE tarvelo_host_core GTest::gtest_main)
  gtest_discover_tests(test_host DISCOVERY_TIMEOUT 30)

  # The real window under Xvfb (see e2e/desktop/).
  find_program(XVFB_RUN xvfb-run)
  find_package(Python3 COMPONENTS Interpreter)
  if(XVFB_RUN AND Python3_Interpreter_FOUND)
    function(tarvelo_desktop_test name script timeout)
      add_test(NAME ${name}
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/e2e/desktop/${script}
                --host $<TARGET_FILE:tarvelo>
                --webdriver-host $<TARGET_FILE:tarvelo-webdriver>
                --artifacts ${CMAKE_BINARY_DIR}/artifacts/desktop)
      set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} RUN_SERIAL TRUE)
    endfunction()
    # Boot, channel, database file, local storage across a restart, exit on
    # close, screenshot.
    tarvelo_desktop_test(desktop_smoke smoke.py 240)
    # The main flows clicked through in the real window: register, every
    # screen, an invoice with a payment, the PDF through the save dialog, the
    # theme and the session across a restart, printing.
    tarvelo_desktop_test(desktop_flows flows.py 300)
  endif()
endif()

# The bare WebKitGTK handler the desktop benchmark compares the channel with;
# built only on request (--target bench_bare_handler).
if(EXISTS ${PROJECT_SOURCE_DIR}/bench/desktop/CMakeLists.txt)
  add_subdirectory(${PROJECT_SOURCE_DIR}/bench/desktop ${CMAKE_BINARY_DIR}/bench/desktop EXCLUDE_FROM_ALL)
endif()
