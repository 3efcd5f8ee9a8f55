# Web addresses and account names the program uses; placeholders of ours, changeable per build.
set(QUILLCRAFT_SITE_HOST "quillcraft.example.org" CACHE STRING "Host of the program's web site and version page")
set(QUILLCRAFT_VERSION_PATH "/divx/Versions/QuillcraftVersion.html" CACHE STRING "Path of the version page on the site host")
set(QUILLCRAFT_DONATE_HOST "payments.example.com" CACHE STRING "Host of the donation page")
set(QUILLCRAFT_DONATE_ACCOUNT "donate@quillcraft.example.org" CACHE STRING "Account that receives donations")
configure_file(${CMAKE_SOURCE_DIR}/cmake/SiteSettings.h.in ${CMAKE_BINARY_DIR}/generated/SiteSettings.h @ONLY)
