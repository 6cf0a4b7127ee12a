# WebAssembly through Debian's emscripten. Its libraries come prebuilt and
# its cache is frozen: ports (-sUSE_...) are not available.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# The core throws (LayOutReport); without exceptions a throw reaches
# JavaScript as a bare number. The prebuilt libc++ has JavaScript-based
# exceptions, not WebAssembly's own.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
