# Third-party libraries, all from Debian packages installed by scripts/setup.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(fmt REQUIRED)
# The large answers (the live "ready" event, history pages) are read from simdjson's tape.
find_package(simdjson 3.0 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n data)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
find_package(GTest REQUIRED)
# The single-instance marker and the main-window control talk to the X server directly.
find_package(X11 REQUIRED)
# The tray and the desktop notifications speak D-Bus through GDBus.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

if(QUORB_GUI)
  find_package(SDL2 REQUIRED)
  find_package(OpenGL REQUIRED)
  # Debian's Dear ImGui: a static library with its backends; its .pc file requires a stb
  # package we do not need, so locate it directly.
  find_library(IMGUI_LIBRARY NAMES imgui REQUIRED)
  find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
  add_library(imgui_debian STATIC IMPORTED GLOBAL)
  set_target_properties(imgui_debian PROPERTIES
    IMPORTED_LOCATION ${IMGUI_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${IMGUI_INCLUDE_DIR})
endif()

if(QUORB_BENCH AND NOT QUORB_FUZZ)
  find_package(benchmark REQUIRED)
endif()
