# Every third-party library the build uses, found once here.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(TBB REQUIRED)
find_package(ZLIB REQUIRED)
find_package(zstd CONFIG REQUIRED)
find_package(fmt REQUIRED)
find_package(mimalloc REQUIRED)
find_package(tsl-hopscotch-map REQUIRED)
pkg_check_modules(LIBTLS REQUIRED IMPORTED_TARGET libtls)
pkg_check_modules(OPENBLAS REQUIRED IMPORTED_TARGET openblas)
# LAPACK's routines come with OpenBLAS; only the declarations of lapack.h are
# taken from the LAPACKE package.
find_path(LAPACK_INCLUDE_DIR lapack.h REQUIRED)

find_path(FAST_FLOAT_INCLUDE_DIR fast_float/fast_float.h REQUIRED)

if(TARGET zstd::libzstd_shared)
  set(ZOLMA_ZSTD_TARGET zstd::libzstd_shared)
else()
  set(ZOLMA_ZSTD_TARGET zstd::libzstd_static)
endif()
