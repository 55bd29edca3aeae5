# SPDX-License-Identifier: GPL-3.0-or-later
# Packages of the installation (cpack -G DEB; scripts/package.sh builds one).
set(CPACK_PACKAGE_NAME ${MARQIVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "ZemviaMarqivo")
set(CPACK_PACKAGE_CONTACT "ZemviaMarqivo <marqivo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "学生成绩统计分析系统")
set(CPACK_PACKAGE_DESCRIPTION "导入考试成绩(.xlsx、.xls、.csv),按年级、班级、学生查询,\
统计三率、均分、分数段和极值,绘制图表,导出和打印成绩表。附带命令行工具 marqivo-cli。")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# Debian: the libraries the programs link give the dependencies (dpkg-shlibdeps); what Qt loads
# at run time as plugins cannot be seen there and is named here.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Qt's own dialogs (buttons, file, print, colour and font dialogs) speak Chinese through Qt's
# translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, qt6-wayland")

include(CPack)
