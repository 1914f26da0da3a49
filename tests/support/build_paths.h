#pragma once
// Where this build keeps the programs and files that tests run and read.
// The values are generated into the build tree (build_paths.cpp), the only
// test source compiled with a path of the checkout in it.

extern const char* const qa_resource_dir;  // the compiled resource files (*.rsc)
extern const char* const qa_source_dir;
extern const char* const qa_binary_dir;
extern const char* const qa_cmake_path;
extern const char* const qa_catalogue_dir;  // the demo catalogue the content server serves
// The programs of this build ("" for one the build does not make).
extern const char* const qa_tool_content_server;
extern const char* const qa_tool_controller_sim;
extern const char* const qa_tool_qstore;
extern const char* const qa_tool_layoutc;
extern const char* const qa_tool_quorvan_finish_install;
extern const char* const qa_tool_quorvan_uninstall;
extern const char* const qa_tool_fake_d2xx;
extern const char* const qa_tool_fake_d2xx_without_FT_Write;
extern const char* const qa_tool_fake_d2xx_without_FT_GetQueueStatus;
extern const char* const qa_tool_fake_d2xx_without_FT_SetDataCharacteristics;
extern const char* const qa_tool_fake_d2xx_without_FT_Purge;
