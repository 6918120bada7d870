# The framework comes from Debian's package and stays untouched on disk. Where
# it is at fault, a small patch in patches/ mends it: the patches are applied
# to a copy of the framework's modules in the build tree, and JUCE's own CMake
# package is then loaded with its module folder pointed at that copy. Nothing
# is vendored or downloaded.
#
# gorvanda_prepare_patched_juce(<result> PATCHES <file>...) makes the patched
# copy and sets <result> to a folder holding JUCE's package file for it, for
# find_package(JUCE CONFIG PATHS <folder> NO_DEFAULT_PATH). Configuring fails,
# naming the patch, when one no longer applies exactly (another framework
# version).

function(_gorvanda_find_system_juce_config result)
    set(GORVANDA_SYSTEM_JUCE_CONFIG "" CACHE FILEPATH
        "JUCE's installed JUCEConfig.cmake (found among the system's CMake packages when empty)")

    if(GORVANDA_SYSTEM_JUCE_CONFIG)
        set(${result} "${GORVANDA_SYSTEM_JUCE_CONFIG}" PARENT_SCOPE)
        return()
    endif()

    file(GLOB candidates LIST_DIRECTORIES false
        "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-*/JUCEConfig.cmake"
        "/usr/lib/cmake/JUCE-*/JUCEConfig.cmake"
        "/usr/local/lib/cmake/JUCE-*/JUCEConfig.cmake")

    if(NOT candidates)
        message(FATAL_ERROR "JUCE's CMake package was not found: install Debian's juce-modules-source "
                            "(scripts/install-deps does), or set GORVANDA_SYSTEM_JUCE_CONFIG")
    endif()

    list(GET candidates 0 config)
    set(${result} "${config}" PARENT_SCOPE)
endfunction()

function(_gorvanda_apply_patches modules_folder)
    find_program(GORVANDA_PATCH_PROGRAM patch REQUIRED)

    foreach(patch IN LISTS ARGN)
        get_filename_component(patch_name "${patch}" NAME)
        execute_process(
            COMMAND "${GORVANDA_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                    --reject-file=- -p1 -d "${modules_folder}" -i "${patch}"
            RESULT_VARIABLE failed
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)

        if(failed)
            message(FATAL_ERROR "The framework patch ${patch_name} does not apply to the JUCE modules "
                                "(another framework version?). patch said:\n${output}")
        endif()

        message(STATUS "Framework patch applied: ${patch_name}")
    endforeach()
endfunction()

# Brings the copy in line with the freshly patched staging folder, writing
# only the files whose content differs: those get a new time and are rebuilt,
# while the rest keep theirs, also when a patch is taken away again.
function(_gorvanda_update_copy staging_folder copy_folder)
    if(NOT EXISTS "${copy_folder}")
        file(RENAME "${staging_folder}" "${copy_folder}")
        return()
    endif()

    file(GLOB_RECURSE staged_files LIST_DIRECTORIES false RELATIVE "${staging_folder}" "${staging_folder}/*")
    file(GLOB_RECURSE copied_files LIST_DIRECTORIES false RELATIVE "${copy_folder}" "${copy_folder}/*")
    list(REMOVE_ITEM copied_files ${staged_files})

    foreach(stale IN LISTS copied_files)
        file(REMOVE "${copy_folder}/${stale}")
    endforeach()

    foreach(file IN LISTS staged_files)
        get_filename_component(folder "${copy_folder}/${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${staging_folder}/${file}" "${copy_folder}/${file}" ONLY_IF_DIFFERENT)
    endforeach()
endfunction()

function(_gorvanda_copy_and_patch_modules source_modules patched_modules)
    set(stamp "${patched_modules}.stamp")

    # Anything that changes the copy's content changes the stamp (an upgraded
    # framework package rewrites its module headers); the copy is only brought
    # up to date then, so an ordinary reconfigure costs nothing.
    set(fingerprint "${source_modules}")
    file(GLOB module_headers LIST_DIRECTORIES false "${source_modules}/*/juce_*.h")
    foreach(header IN LISTS module_headers)
        file(TIMESTAMP "${header}" header_time "%s" UTC)
        string(APPEND fingerprint "\n${header} ${header_time}")
    endforeach()
    foreach(patch IN LISTS ARGN)
        file(SHA256 "${patch}" patch_hash)
        get_filename_component(patch_name "${patch}" NAME)
        string(APPEND fingerprint "\n${patch_name} ${patch_hash}")
    endforeach()

    if(EXISTS "${stamp}")
        file(READ "${stamp}" previous_fingerprint)

        if(previous_fingerprint STREQUAL fingerprint)
            return()
        endif()
    endif()

    set(staging "${patched_modules}.staging")
    file(REMOVE "${stamp}")
    file(REMOVE_RECURSE "${staging}")
    file(COPY "${source_modules}/" DESTINATION "${staging}")
    _gorvanda_apply_patches("${staging}" ${ARGN})
    _gorvanda_update_copy("${staging}" "${patched_modules}")
    file(REMOVE_RECURSE "${staging}")

    file(WRITE "${stamp}" "${fingerprint}")
endfunction()

function(gorvanda_prepare_patched_juce result)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "PATCHES")

    _gorvanda_find_system_juce_config(system_config)
    get_filename_component(system_config_dir "${system_config}" DIRECTORY)
    file(READ "${system_config}" config_text)

    if(NOT config_text MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
        message(FATAL_ERROR "${system_config} does not name its module folder as JUCE 7.0.5's does")
    endif()

    set(source_modules "${CMAKE_MATCH_1}")
    set(package_dir "${CMAKE_BINARY_DIR}/juce-patched")
    set(patched_modules "${package_dir}/modules")

    _gorvanda_copy_and_patch_modules("${source_modules}" "${patched_modules}" ${ARG_PATCHES})
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_PATCHES} "${system_config}")

    # JUCE's own package file, reading the patched copy; everything else it
    # includes stays where it was installed.
    string(REPLACE "${source_modules}" "${patched_modules}" config_text "${config_text}")
    string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${system_config_dir}" config_text "${config_text}")
    file(CONFIGURE OUTPUT "${package_dir}/JUCEConfig.cmake" CONTENT "${config_text}" @ONLY)
    configure_file("${system_config_dir}/JUCEConfigVersion.cmake" "${package_dir}/JUCEConfigVersion.cmake" COPYONLY)

    set(${result} "${package_dir}" PARENT_SCOPE)
endfunction()
