# Installation layout for Linux desktops and the Debian package built with CPack.
# Included by the top-level CMakeLists.txt after the program's targets exist.

include(GNUInstallDirs)

# The identity (QV_PRODUCT_NAME, QV_APP_ID, QV_DEEP_LINK_SCHEME, QV_VENDOR and the
# rest) comes from the top-level CMakeLists.txt, which the running program takes its
# values from too.
set(QV_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/${QV_PACKAGE_NAME}")

if(NOT TARGET ${QV_BINARY_NAME})
  message(FATAL_ERROR "packaging.cmake needs the ${QV_BINARY_NAME} target; include it after src/")
endif()

# Every release the metainfo lists needs its date; a new version must be added here.
set(QV_RELEASE_DATES "0.1.7=2026-12-15")
foreach(entry IN LISTS QV_RELEASE_DATES)
  if(entry MATCHES "^${PROJECT_VERSION}=(.+)$")
    set(QV_RELEASE_DATE "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT QV_RELEASE_DATE)
  message(FATAL_ERROR "packaging/packaging.cmake: add the release date of ${PROJECT_VERSION} to QV_RELEASE_DATES")
endif()

set(qv_packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(qv_generated_dir ${PROJECT_BINARY_DIR}/packaging)

configure_file(${qv_packaging_dir}/linux/app.desktop.in
               ${qv_generated_dir}/${QV_APP_ID}.desktop @ONLY)
configure_file(${qv_packaging_dir}/linux/app.metainfo.xml.in
               ${qv_generated_dir}/${QV_APP_ID}.metainfo.xml @ONLY)
configure_file(${qv_packaging_dir}/debian/copyright.in
               ${qv_generated_dir}/copyright @ONLY)

install(FILES ${qv_generated_dir}/${QV_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${qv_generated_dir}/${QV_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The hicolor theme wants one file per size, named after the application id.
set(qv_icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
set(qv_icon_files 32x32.png 128x128.png 128x128@2x.png)
set(qv_icon_sizes 32x32 128x128 256x256)
foreach(qv_icon_file qv_icon_size IN ZIP_LISTS qv_icon_files qv_icon_sizes)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${qv_icon_file}
          DESTINATION ${qv_icon_dir}/${qv_icon_size}/apps RENAME ${QV_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/tools/artwork/quorvane.svg
        DESTINATION ${qv_icon_dir}/scalable/apps RENAME ${QV_APP_ID}.svg)

install(FILES ${qv_packaging_dir}/TERMOS-DE-USO.rtf ${qv_generated_dir}/copyright
        DESTINATION ${QV_DOC_DIR})

# Debian package: `cpack -G DEB` in the build folder.
set(QV_DEB_PREFIX /usr)
set(QV_DEB_DATADIR ${QV_DEB_PREFIX}/${CMAKE_INSTALL_DATADIR})
foreach(script IN ITEMS postinst postrm)
  configure_file(${qv_packaging_dir}/debian/${script}.in ${qv_generated_dir}/debian/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${QV_VENDOR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QV_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "${QV_LONG_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${qv_packaging_dir}/TERMOS-DE-USO.rtf)
set(CPACK_PACKAGING_INSTALL_PREFIX ${QV_DEB_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QV_VENDOR} <${QV_SUPPORT_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QV_HOMEPAGE}")
# Libraries come from dpkg-shlibdeps; the tools the program starts by name cannot
# be seen by it: xdg-open (system opener) and lp/lpstat (printing).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, cups-client")
# Spelling in text fields; without the dictionary fields are simply not checked.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-pt-br")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${qv_generated_dir}/debian/postinst ${qv_generated_dir}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
