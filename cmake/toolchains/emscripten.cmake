# WebAssembly through Debian's emscripten. Its libraries come prebuilt and
# its cache is frozen: ports (-sUSE_...) are not available.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# The core throws (LayOutReport); without exceptions a throw reaches
# JavaScript as a bare number. The prebuilt libc++ has JavaScript-based
# exceptions, not WebAssembly's own.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")

# Linking runs emscripten's JavaScript tools on Node, which finds Debian's
# acorn only through NODE_PATH when Node is not Debian's own: set for the
# configure's checks here and for every link, so that a build started
# without the preset (ninja -C build/web) links too.
set(ENV{NODE_PATH} /usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
