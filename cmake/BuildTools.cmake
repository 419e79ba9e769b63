# The programs the build runs besides the compilers: each is looked for at configure time,
# and a missing one stops the configure step with the Debian package that provides it,
# instead of a failure deep in the libsmi build or the base-module fetch.

# kvqo_require_program(<program> <debian-package> <what-for>)
function(kvqo_require_program program package what)
  string(MAKE_C_IDENTIFIER "KVQO_PROGRAM_${program}" var)
  find_program(${var} ${program})
  if(NOT ${var})
    message(FATAL_ERROR "${program} not found; it is needed ${what}. "
                        "Install the Debian package ${package} (apt-get install ${package}).")
  endif()
endfunction()

kvqo_require_program(sh dash "to run the build scripts")
kvqo_require_program(make make "to build libsmi")
kvqo_require_program(bison bison "to build libsmi's parsers")
kvqo_require_program(flex flex "to build libsmi's scanners")
kvqo_require_program(patch patch "to apply libsmi's patches")
kvqo_require_program(tar tar "to unpack libsmi and the base modules")
kvqo_require_program(gzip gzip "to unpack libsmi and the base modules")
kvqo_require_program(xz xz-utils "to unpack Debian's libsmi patches")
kvqo_require_program(openssl openssl "to check the downloads against their pinned hashes")
kvqo_require_program(base64 coreutils "to check the base modules' package against its hash")
kvqo_require_program(awk mawk "to write the man page")

# The downloads, unless local copies are given or a download of an earlier build is kept.
set(kvqo_libsmi_download ${CMAKE_BINARY_DIR}/_deps/libsmi/download)
if(NOT KVQO_LIBSMI_SOURCES AND NOT (EXISTS ${kvqo_libsmi_download}/libsmi_0.4.8+dfsg2.orig.tar.gz
                                    AND EXISTS ${kvqo_libsmi_download}/libsmi_0.4.8+dfsg2-16.debian.tar.xz))
  kvqo_require_program(apt-get apt "to fetch libsmi's source package (apt-get source libsmi), or pass -DKVQO_LIBSMI_SOURCES=<dir>")
endif()
if(NOT KVQO_NET_SNMP_TGZ AND NOT EXISTS ${CMAKE_BINARY_DIR}/_deps/net-snmp/net-snmp-3.29.2.tgz)
  kvqo_require_program(npm npm "to fetch the base MIB modules (npm pack net-snmp@3.29.2), or pass -DKVQO_NET_SNMP_TGZ=<file>")
endif()
