# The release programs' code laid out for cold starts (COMPANION_STARTUP_LAYOUT, on in the release preset):
# every function in a section of its own, and LLD placing the ones that typical requests run side by side, in
# the order of cmake/startup-order.txt (bench/startup_order.sh writes it). The kernel maps a program's file in
# blocks of 64 KB and more around each page touched; scattered over the archives' layout, a small render's
# code touched 4.4 MB of the program, packed it touches 2.3 MB. Relative relocations are packed (DT_RELR):
# 25,000 of them took 381 KB of .rela.dyn in each program, packed they take 3 KB.
# LLD 16 (Debian's lld-16): it writes the GLIBC_ABI_DT_RELR dependency that glibc 2.36 asks of DT_RELR, which
# LLD 14 does not. Without it, the programs keep the archives' layout, with relocations packed by binutils.
option(COMPANION_STARTUP_LAYOUT "Lay out the programs' code for cold starts (needs lld-16)" OFF)
if(COMPANION_STARTUP_LAYOUT)
  find_program(COMPANION_LLD NAMES ld.lld-16)
  if(COMPANION_LLD)
    file(REAL_PATH "${COMPANION_LLD}" lld_path)
    get_filename_component(lld_folder "${lld_path}" DIRECTORY)
    set(COMPANION_STARTUP_ORDER_FILE ${CMAKE_CURRENT_LIST_DIR}/startup-order.txt)
    add_compile_options(-ffunction-sections)
    # gcc finds "ld.lld" for -fuse-ld=lld in the -B folder first.
    add_link_options(-fuse-ld=lld -B${lld_folder} -Wl,-z,pack-relative-relocs
                     -Wl,--symbol-ordering-file=${COMPANION_STARTUP_ORDER_FILE} -Wl,--no-warn-symbol-ordering)
  else()
    message(WARNING "COMPANION_STARTUP_LAYOUT: ld.lld-16 not found (apt-get install lld-16); usual layout")
    add_link_options(-Wl,-z,pack-relative-relocs)
  endif()
endif()
