# The builder's sources that every system shares; each side adds its own
# half of the system seam (builder/host_os.h).
set(SFX_BUILDER_SOURCES
  builder/aes_encrypt.cc
  builder/archive_check.cc
  builder/archive_input.cc
  builder/archive_names.cc
  builder/default_folder.cc
  builder/entry_name_check.cc
  builder/folder_list.cc
  builder/folder_zip.cc
  builder/inspect.cc
  builder/installer_record.cc
  builder/local_header_fill.cc
  builder/make_sfx.cc
  builder/mksfx_options.cc
  builder/name_encoding.cc
  builder/open_command.cc
  builder/output_path.cc
  builder/password_input.cc
  builder/payload_header_writer.cc
  builder/pe_resources.cc
  builder/sfx_image.cc
  builder/signing.cc
  builder/span_layout.cc
  builder/span_size.cc
  builder/span_volumes.cc
  builder/span_writer.cc
  builder/split_join.cc
  builder/temporary_file.cc
  builder/traditional_encrypt.cc
  builder/zip_shift.cc
  builder/zip64.cc
  stub/decode/aes.cc
  stub/decode/sha1.cc
  stub/decode/winzip_aes.cc)
list(TRANSFORM SFX_BUILDER_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
