# Web addresses and account names the program uses; placeholders of ours, changeable per build.
set(QUILLCRAFT_SITE_HOST "quillcraft.example.org" CACHE STRING "Host of the program's web site, version page and download page")
set(QUILLCRAFT_VERSION_PORT "80" CACHE STRING "Port of the version page on the site host")
set(QUILLCRAFT_VERSION_PATH "divx/Versions/QuillcraftVersion.html" CACHE STRING "Path of the version page on the site host, without a leading slash")
set(QUILLCRAFT_DOWNLOAD_PATH "divx/SoftwareQuillcraft.html" CACHE STRING "Path of the download page on the site host, without a leading slash")
set(QUILLCRAFT_DONATE_HOST "payments.example.com" CACHE STRING "Host of the donation page")
set(QUILLCRAFT_DONATE_ACCOUNT "donate@quillcraft.example.org" CACHE STRING "Account that receives donations")
configure_file(${CMAKE_SOURCE_DIR}/cmake/SiteSettings.h.in ${CMAKE_BINARY_DIR}/generated/SiteSettings.h @ONLY)
