# Run by CPack after it has installed the files to pack and before it packs
# them (CPACK_PRE_BUILD_SCRIPTS): the Debian package also holds the licence
# as share/doc/natjoin/copyright, the file where Debian keeps a package's
# licence.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE licences "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/LICENSE")
  foreach(licence ${licences})
    get_filename_component(folder ${licence} DIRECTORY)
    if(folder MATCHES "/doc/natjoin$")
      configure_file(${licence} ${folder}/copyright COPYONLY)
    endif()
  endforeach()
endif()
